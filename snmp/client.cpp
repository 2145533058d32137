#include "snmp/client.h"

#include "snmp/crypto/wipe.h"
#include "snmp/single_request.h"
#include "util/random.h"
#include "util/text_format.h"

namespace Snmp {

namespace {

constexpr int32_t kLastRequestId = 0x7FFFFFF0;

} // namespace

TSnmpClient::TSnmpClient(const TSnmpSettings& ASettings)
    : FRequestId(static_cast<int32_t>(Util::RandomInt(100000)) + 1),
      FSalt((uint64_t{Util::RandomInt(2147483647)} << 32) | Util::RandomInt(2147483647)), FSettings(ASettings)
{
    FUdp.SetHost(FSettings.Host);
    FUdp.SetPort(FSettings.Port);
}

TSnmpClient::~TSnmpClient()
{
    Wipe(FAuthKey);
    Wipe(FPrivKey);
}

void TSnmpClient::SetHost(const std::string& AHost)
{
    if (AHost != FSettings.Host) {
        FEngineId.clear();
        FKeySig.clear();
    }
    FSettings.Host = AHost;
    FUdp.SetHost(AHost);
}

void TSnmpClient::SetPort(uint16_t APort)
{
    FSettings.Port = APort;
    FUdp.SetPort(APort);
}

int32_t TSnmpClient::NextRequestId()
{
    FRequestId = FRequestId < kLastRequestId ? FRequestId + 1 : 1;
    return FRequestId;
}

ESnmpTimeout TSnmpClient::TimeoutError() const
{
    if (FSettings.Version == TSnmpVersion::snmpV3)
        return ESnmpTimeout(Util::Format("Zeitüberschreitung: keine Antwort von %s:%u (Host, SNMP-Version, "
                                   "Benutzer, Protokolle und Passwörter prüfen)",
                                   Host().c_str(), unsigned{Port()}));
    return ESnmpTimeout(Util::Format("Zeitüberschreitung: keine Antwort von %s:%u (Host, Community und "
                               "SNMP-Version prüfen)",
                               Host().c_str(), unsigned{Port()}));
}

std::vector<TSnmpVarBind> TSnmpClient::Execute(uint8_t APduTag, const std::vector<std::string>& AOids,
                                               const std::vector<TBytes>& AValues, int32_t A, int32_t B)
{
    if (AOids.empty())
        return {};
    TSingleRequest one({APduTag, AOids, AValues, A, B});
    Exchange(one);
    if (one.Reply.Error)
        std::rethrow_exception(one.Reply.Error);
    return std::move(one.Reply.Bindings);
}

} // namespace Snmp
