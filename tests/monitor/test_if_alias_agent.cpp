// Writing an interface description to a real Net-SNMP agent and reading it back.
#include "monitor/if_alias.h"
#include "snmp/errors.h"
#include "tests/support/process.h"
#include "tests/support/snmpd_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using namespace Snmp;
using TestSupport::RunProcess;
using TestSupport::TSnmpdAgent;

namespace {

// "sysonly" may read the system group only, so a read-back of ifAlias through it fails.
const char* const kConfig = "view sysonly included .1.3.6.1.2.1.1\n"
                            "rocommunity sysonly 127.0.0.1 -V sysonly\n"
                            "createUser aliasv3 SHA-256 Alias-Auth-1 AES Alias-Priv-2\n"
                            "rwuser aliasv3 priv\n";

// ifAlias of lo as Net-SNMP's own snmpget reads it: its hex digits, so that bytes are compared.
std::string AliasByNetSnmp(const TSnmpdAgent& AAgent)
{
    const auto result = RunProcess({"snmpget", "-v2c", "-c", "public", "-Ov", "-Ox", "-t", "1", "-r", "1",
                                    AAgent.Target(), "1.3.6.1.2.1.31.1.1.1.18.1"},
                                   {{"MIBS", ""}});
    const std::string text = result.Stdout.substr(std::min(result.Stdout.find(':') + 1, result.Stdout.size()));
    std::string digits;
    for (const char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    return digits;
}

std::string Hex(const std::string& AText)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char c : AText) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace

TEST(IfAliasAgent, WritesAndReadsBackOverEachVersion)
{
    TSnmpdAgent agent(kConfig);
    struct Case {
        TSnmpVersion Version;
        const char* ReadCommunity;
        const char* Text;
    };
    const Case cases[] = {
        {TSnmpVersion::snmpV1, "public", "Uplink Keller"},
        {TSnmpVersion::snmpV2c, "public", "Büro Süd – Raum 2"},
        {TSnmpVersion::snmpV3, "", "über v3 geschrieben"},
    };
    for (const Case& c : cases) {
        TSnmpSettings settings;
        settings.Host = TSnmpdAgent::Host;
        settings.Port = agent.Port();
        settings.Version = c.Version;
        settings.Community = c.ReadCommunity;
        settings.TimeoutMs = 1000;
        if (c.Version == TSnmpVersion::snmpV3) {
            settings.UserName = "aliasv3";
            settings.AuthProtocol = TSnmpAuthProtocol::authSHA256;
            settings.AuthPassword = "Alias-Auth-1";
            settings.PrivProtocol = TSnmpPrivProtocol::privAES128;
            settings.PrivPassword = "Alias-Priv-2";
        }
        EXPECT_EQ(WriteIfAlias(settings, "private", 1, c.Text), c.Text) << c.Text;
        EXPECT_EQ(AliasByNetSnmp(agent), Hex(c.Text)) << c.Text;
    }
}

TEST(IfAliasAgent, RefusedWriteRaisesAndFailedReadBackKeepsTheWrittenText)
{
    TSnmpdAgent agent(kConfig);
    TSnmpSettings settings;
    settings.Host = TSnmpdAgent::Host;
    settings.Port = agent.Port();
    settings.TimeoutMs = 1000;

    // The read community may not write: the agent's refusal reaches the caller.
    settings.Community = "public";
    EXPECT_THROW(WriteIfAlias(settings, "public", 1, "verboten"), ESnmpError);
    EXPECT_NE(AliasByNetSnmp(agent), Hex("verboten"));

    // The write goes through, but the read community cannot see ifAlias.
    settings.Community = "sysonly";
    EXPECT_EQ(WriteIfAlias(settings, "private", 1, "geschrieben"), "geschrieben");
    EXPECT_EQ(AliasByNetSnmp(agent), Hex("geschrieben"));
}
