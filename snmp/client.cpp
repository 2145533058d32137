#include "snmp/client.h"

#include "snmp/crypto/wipe.h"
#include "snmp/pdu.h"
#include "util/random.h"
#include "util/text_format.h"

#include <chrono>

namespace Snmp {

namespace {
constexpr int32_t kLastRequestId = 0x7FFFFFF0;
}

TSnmpClient::TSnmpClient()
    : FRequestId(static_cast<int32_t>(Util::RandomInt(100000)) + 1),
      FSalt((uint64_t{Util::RandomInt(2147483647)} << 32) | Util::RandomInt(2147483647))
{
}

TSnmpClient::~TSnmpClient()
{
    Wipe(FAuthKey);
    Wipe(FPrivKey);
}

void TSnmpClient::SetHost(const std::string& AHost)
{
    if (AHost != FUdp.Host()) {
        FEngineId.clear();
        FKeySig.clear();
    }
    FUdp.SetHost(AHost);
}

int32_t TSnmpClient::NextRequestId()
{
    FRequestId = FRequestId < kLastRequestId ? FRequestId + 1 : 1;
    return FRequestId;
}

bool TSnmpClient::SendReceive(TByteView ARequest, const TDatagramMatcher& AMatcher)
{
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    for (int32_t attempt = 0; attempt <= FRetries; ++attempt) {
        FUdp.Send(ARequest);
        ++FRequestsSent;
        const auto started = steady_clock::now();
        for (;;) {
            const auto elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - started);
            const milliseconds remaining = milliseconds(FTimeout) - elapsed;
            if (remaining.count() <= 0)
                break;
            const std::optional<TBytes> datagram = FUdp.Receive(remaining);
            if (!datagram || datagram->empty())
                break;
            if (AMatcher(*datagram))
                return true;
        }
    }
    return false;
}

ESnmpTimeout TSnmpClient::TimeoutError() const
{
    if (FVersion == TSnmpVersion::snmpV3)
        return ESnmpTimeout(Util::Format("Zeitüberschreitung: keine Antwort von %s:%u (Host, SNMP-Version, "
                                   "Benutzer, Protokolle und Passwörter prüfen)",
                                   Host().c_str(), unsigned{Port()}));
    return ESnmpTimeout(Util::Format("Zeitüberschreitung: keine Antwort von %s:%u (Host, Community und "
                               "SNMP-Version prüfen)",
                               Host().c_str(), unsigned{Port()}));
}

std::vector<TSnmpVarBind> TSnmpClient::ExecuteV12(TByteView APdu, int32_t ARequestId)
{
    const TBytes message = BuildV12Message(static_cast<int32_t>(FVersion), FCommunity, APdu);
    TParsedPdu response;
    const bool accepted = SendReceive(message, [&](TByteView ADatagram) {
        try {
            return ParseV12Response(ADatagram, ARequestId, response);
        } catch (...) {
            response = TParsedPdu{};
            return false;
        }
    });
    if (!accepted)
        throw TimeoutError();
    if (response.ErrorStatus != 0)
        throw ESnmpError::CreateStatus(response.ErrorStatus, response.ErrorIndex);
    return std::move(response.Bindings);
}

std::vector<TSnmpVarBind> TSnmpClient::Execute(uint8_t APduTag, const std::vector<std::string>& AOids,
                                               const std::vector<TBytes>& AValues, int32_t A, int32_t B)
{
    if (AOids.empty())
        return {};
    if (FVersion == TSnmpVersion::snmpV3)
        return ExecuteV3(APduTag, AOids, AValues, A, B);
    const int32_t id = NextRequestId();
    const TBytes pdu = BuildPdu(APduTag, id, A, B, AOids, AValues);
    return ExecuteV12(pdu, id);
}

} // namespace Snmp
