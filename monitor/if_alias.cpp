/*
 * Sets ifAlias with the write settings, then reconfigures the same client to the read settings and
 * reads the value back, preferring the device's answer to the text that was sent.
 */
#include "monitor/if_alias.h"

#include "monitor/create_client.h"
#include "monitor/if_mib.h"

namespace Snmp {

std::string WriteIfAlias(const TSnmpSettings& ASettings, const std::string& AWriteCommunity, int32_t AIfIndex,
                         const std::string& AText)
{
    const std::string oid = IfMib::IfAliasPrefix + std::to_string(AIfIndex);
    TSnmpSettings writing = ASettings;
    // Over SNMPv3 the settings stay unchanged, since the same user writes and reads.
    if (ASettings.Version != TSnmpVersion::snmpV3)
        writing.Community = AWriteCommunity;
    const std::unique_ptr<TSnmpClient> client = CreateClient(writing);
    // This Set is outside the try, so a failed write propagates to the caller.
    client->SetString(oid, AText);
    client->Reconfigure(ASettings);
    try {
        const std::vector<TSnmpVarBind> binds = client->Get({oid});
        // An exception value or a reply of any other length falls back to AText.
        if (binds.size() == 1 && !binds[0].IsException())
            return binds[0].StrValue;
    } catch (const std::exception&) {
        // The write went through; without a read-back the written value stands.
    }
    return AText;
}

} // namespace Snmp
