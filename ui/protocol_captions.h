#pragma once

#include "snmp/protocols.h"

#include <QString>
#include <QStringList>

namespace Ui {

// How the window names versions and protocols: "v2c", "keine", "AES-192-C (Cisco)".
QString VersionCaption(Snmp::TSnmpVersion AVersion);
QString AuthProtocolCaption(Snmp::TSnmpAuthProtocol AProtocol);
QString PrivProtocolCaption(Snmp::TSnmpPrivProtocol AProtocol);
// Every caption by ordinal, as the selectors list them.
QStringList AuthProtocolCaptions();
QStringList PrivProtocolCaptions();

} // namespace Ui
