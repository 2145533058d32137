// libFuzzer target: arbitrary datagrams into the v1/v2c and SNMPv3 response parsers.
// The first byte picks the path:
//   0: the v1/v2c parser;
//   1: the SNMPv3 parser on the raw datagram (header, USM parameters, verification);
//   2: the rest is wrapped as the PDU of an authentic (and, by the next byte, encrypted)
//      message, so decryption and scoped-PDU decoding see fuzzed plaintext.
#include "snmp/ber.h"
#include "snmp/session.h"
#include "snmp/pdu.h"
#include "tests/support/client_peer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

namespace {

class TFuzzClient {
public:
    explicit TFuzzClient(Snmp::TSnmpPrivProtocol APriv) : FClient(Settings(APriv))
    {
        Snmp::TSnmpClientPeer::UpdateKeys(FClient);
    }

    void ParseRaw(Snmp::TByteView AData) const { Snmp::TSnmpClientPeer::ParseV3(FClient, AData, MessageIdOf(AData)); }

    void ParseWrapped(Snmp::TByteView APdu)
    {
        const Snmp::TBytes message = Snmp::TSnmpClientPeer::BuildV3(FClient, 77, APdu, 3, 1234);
        Snmp::TSnmpClientPeer::ParseV3(FClient, message, 77);
    }

private:
    static Snmp::TSnmpSettings Settings(Snmp::TSnmpPrivProtocol APriv)
    {
        Snmp::TSnmpSettings settings;
        settings.Version = Snmp::TSnmpVersion::snmpV3;
        settings.UserName = "fuzz";
        settings.AuthProtocol = APriv == Snmp::TSnmpPrivProtocol::privDES ? Snmp::TSnmpAuthProtocol::authMD5
                                                                           : Snmp::TSnmpAuthProtocol::authSHA256;
        settings.AuthPassword = "fuzz-auth-password";
        settings.PrivProtocol = APriv;
        settings.PrivPassword = "fuzz-priv-password";
        return settings;
    }

    // The message id the datagram carries, so that parsing goes past the id check.
    static int32_t MessageIdOf(Snmp::TByteView AData)
    {
        try {
            Snmp::TBerReader reader(AData);
            reader.Expect(Snmp::BerTag::Sequence);
            reader.Skip(Snmp::BerTag::Integer);
            reader.Expect(Snmp::BerTag::Sequence);
            return static_cast<int32_t>(reader.ReadInteger());
        } catch (const std::exception&) {
            return 0;
        }
    }

    Snmp::TSnmpSession FClient;
};

TFuzzClient& Client(size_t APriv)
{
    static const auto clients = [] {
        std::array<std::unique_ptr<TFuzzClient>, 7> all;
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = std::make_unique<TFuzzClient>(static_cast<Snmp::TSnmpPrivProtocol>(i));
        return all;
    }();
    return *clients[APriv % clients.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    if (ASize < 2)
        return 0;
    const Snmp::TByteView rest(AData + 1, ASize - 1);
    // Every rejection is an exception the client's matcher swallows; only crashes and
    // sanitizer reports count.
    try {
        switch (AData[0] % 3) {
        case 0: {
            Snmp::TParsedPdu pdu;
            Snmp::ParseV12Response(rest, pdu);
            break;
        }
        case 1:
            Client(AData[1]).ParseRaw(rest.subspan(1));
            break;
        default:
            Client(AData[1]).ParseWrapped(rest.subspan(1));
            break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
