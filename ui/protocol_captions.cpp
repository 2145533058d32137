#include "ui/protocol_captions.h"

namespace Ui {

namespace {

const QString& NoProtocol()
{
    static const QString caption = QStringLiteral("keine");
    return caption;
}

} // namespace

QString VersionCaption(Snmp::TSnmpVersion AVersion)
{
    return QStringLiteral("v") + QString::fromLatin1(Snmp::VersionName(AVersion));
}

QString AuthProtocolCaption(Snmp::TSnmpAuthProtocol AProtocol)
{
    if (AProtocol == Snmp::TSnmpAuthProtocol::authNone)
        return NoProtocol();
    return QString::fromLatin1(Snmp::AuthProtocolName(AProtocol));
}

QString PrivProtocolCaption(Snmp::TSnmpPrivProtocol AProtocol)
{
    using Snmp::TSnmpPrivProtocol;
    if (AProtocol == TSnmpPrivProtocol::privNone)
        return NoProtocol();
    const QString name = QString::fromLatin1(Snmp::PrivProtocolName(AProtocol));
    // The key extension that Cisco introduced; other vendors name it after Cisco as well.
    if (AProtocol == TSnmpPrivProtocol::privAES192C || AProtocol == TSnmpPrivProtocol::privAES256C)
        return name + QStringLiteral(" (Cisco)");
    return name;
}

QStringList AuthProtocolCaptions()
{
    QStringList captions;
    for (size_t i = 0; i < Snmp::AuthProtocolNames.size(); ++i)
        captions << AuthProtocolCaption(static_cast<Snmp::TSnmpAuthProtocol>(i));
    return captions;
}

QStringList PrivProtocolCaptions()
{
    QStringList captions;
    for (size_t i = 0; i < Snmp::PrivProtocolNames.size(); ++i)
        captions << PrivProtocolCaption(static_cast<Snmp::TSnmpPrivProtocol>(i));
    return captions;
}

} // namespace Ui
