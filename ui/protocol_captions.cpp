/*
 * Turns SNMP version and protocol enums into the captions the window shows, using the name tables
 * in Snmp. The none protocols share one caption, and two privacy protocols get a vendor suffix.
 * The list functions walk the tables, so their captions follow the table order.
 */
#include "ui/protocol_captions.h"

namespace Ui {

namespace {

// A function-local static, built on the first call and shared by both caption functions.
const QString& NoProtocol()
{
    static const QString caption = QStringLiteral("keine");
    return caption;
}

} // namespace

QString VersionCaption(Snmp::TSnmpVersion AVersion)
{
    // Prefixes the table's name with "v": a name "2c" gives "v2c".
    return QStringLiteral("v") + QString::fromLatin1(Snmp::Versions.Name(AVersion));
}

QString AuthProtocolCaption(Snmp::TSnmpAuthProtocol AProtocol)
{
    if (AProtocol == Snmp::TSnmpAuthProtocol::authNone)
        return NoProtocol();
    return QString::fromLatin1(Snmp::AuthProtocols.Name(AProtocol));
}

QString PrivProtocolCaption(Snmp::TSnmpPrivProtocol AProtocol)
{
    using Snmp::TSnmpPrivProtocol;
    if (AProtocol == TSnmpPrivProtocol::privNone)
        return NoProtocol();
    // Table names are converted as Latin-1.
    const QString name = QString::fromLatin1(Snmp::PrivProtocols.Name(AProtocol));
    // The key extension that Cisco introduced; other vendors name it after Cisco as well.
    if (AProtocol == TSnmpPrivProtocol::privAES192C || AProtocol == TSnmpPrivProtocol::privAES256C)
        return name + QStringLiteral(" (Cisco)");
    return name;
}

QStringList AuthProtocolCaptions()
{
    QStringList captions;
    // Captions follow the table's order, so a selector's row number matches the table entry at
    // that position.
    for (const auto& protocol : Snmp::AuthProtocols)
        captions << AuthProtocolCaption(protocol.Value);
    return captions;
}

QStringList PrivProtocolCaptions()
{
    QStringList captions;
    for (const auto& protocol : Snmp::PrivProtocols)
        captions << PrivProtocolCaption(protocol.Value);
    return captions;
}

} // namespace Ui
