#pragma once

#include "snmp/bytes.h"
#include "snmp/protocols.h"

namespace Snmp {

// Master key Ku (RFC 3414 A.2): the digest of the password repeated to exactly 1 MiB.
// Raises "Leeres SNMPv3-Passwort" for an empty password.
TBytes PasswordToKey(TSnmpAuthProtocol AProtocol, TByteView APassword);

// Localised key Kul: the digest of Ku, engine ID, Ku.
TBytes LocalizeKey(TSnmpAuthProtocol AProtocol, TByteView AKu, TByteView AEngineId);

// Privacy key of exactly PrivKeyLength(APrivProtocol) bytes, derived with the hash of the
// authentication protocol and extended as the privacy protocol requires.
TBytes DerivePrivKey(TSnmpAuthProtocol AAuthProtocol, TSnmpPrivProtocol APrivProtocol,
                     TByteView APassword, TByteView AEngineId);

} // namespace Snmp
