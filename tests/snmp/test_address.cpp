// How a host with its port is written: the split that the window's host field takes, and the
// full check that scrape targets and the exporter's listen address get.
#include "snmp/address.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

using namespace Snmp;

namespace {

struct THostPortCase {
    const char* Text;
    const char* SplitHost;
    const char* SplitPort;   // nullptr: no port split off
    const char* Host;        // as parsed; nullptr: refused
    uint16_t Port;
};

void PrintTo(const THostPortCase& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Text << '"';
}

class HostPortForms : public ::testing::TestWithParam<THostPortCase> {};

TEST_P(HostPortForms, SplitParseAndWriteBack)
{
    const THostPortCase& c = GetParam();
    const THostPortText split = SplitHostPort(c.Text);
    EXPECT_EQ(split.Host, c.SplitHost);
    EXPECT_EQ(split.Port.value_or("(none)"), c.SplitPort != nullptr ? c.SplitPort : "(none)");

    const auto parsed = ParseHostPort(c.Text, 161);
    ASSERT_EQ(parsed.has_value(), c.Host != nullptr);
    if (!parsed)
        return;
    EXPECT_EQ(parsed->Host, c.Host);
    EXPECT_EQ(parsed->Port, c.Port);
    const auto again = ParseHostPort(HostPortText(*parsed), 1);
    ASSERT_TRUE(again.has_value()) << HostPortText(*parsed);
    EXPECT_EQ(again->Host, parsed->Host);
    EXPECT_EQ(again->Port, parsed->Port);
}

INSTANTIATE_TEST_SUITE_P(Forms, HostPortForms, ::testing::Values(
    THostPortCase{"10.20.0.5", "10.20.0.5", nullptr, "10.20.0.5", 161},
    THostPortCase{"10.20.0.5:1161", "10.20.0.5", "1161", "10.20.0.5", 1161},
    THostPortCase{"core1.example.net", "core1.example.net", nullptr, "core1.example.net", 161},
    THostPortCase{"Core1.Example.NET:162", "Core1.Example.NET", "162", "Core1.Example.NET", 162},
    THostPortCase{"[fd00:20::1]:1161", "fd00:20::1", "1161", "fd00:20::1", 1161},
    THostPortCase{"[fd00:20::1]", "fd00:20::1", nullptr, "fd00:20::1", 161},
    THostPortCase{"[::1]", "::1", nullptr, "::1", 161},
    // A bare IPv6 address has no port.
    THostPortCase{"fd00:20::1", "fd00:20::1", nullptr, "fd00:20::1", 161},
    THostPortCase{"fd00::", "fd00::", nullptr, "fd00::", 161},
    THostPortCase{"fd00::1:161", "fd00::1:161", nullptr, "fd00::1:161", 161},
    // Split, but no valid port or host.
    THostPortCase{"host:0", "host", "0", nullptr, 0},
    THostPortCase{"host:65536", "host", "65536", nullptr, 0},
    THostPortCase{"router:70000", "router", "70000", nullptr, 0},
    THostPortCase{"[not-v6]:161", "not-v6", "161", nullptr, 0},
    THostPortCase{"[]", "", nullptr, nullptr, 0},
    // No digits after the colon, or more than one colon: the host as it stands, which no
    // name or address is.
    THostPortCase{"", "", nullptr, nullptr, 0},
    THostPortCase{":161", ":161", nullptr, nullptr, 0},
    THostPortCase{"host:", "host:", nullptr, nullptr, 0},
    THostPortCase{"host:16x", "host:16x", nullptr, nullptr, 0},
    THostPortCase{"router:snmp", "router:snmp", nullptr, nullptr, 0},
    THostPortCase{"[fd00::1]:", "[fd00::1]:", nullptr, nullptr, 0},
    THostPortCase{"[fd00::1]x", "[fd00::1]x", nullptr, nullptr, 0},
    THostPortCase{"[fd00::1", "[fd00::1", nullptr, nullptr, 0},
    THostPortCase{"a[b]:161", "a[b]:161", nullptr, nullptr, 0},
    THostPortCase{"fd00::zz", "fd00::zz", nullptr, nullptr, 0},
    // Names of other characters than letters, digits, '.', '-' and '_'.
    THostPortCase{"host name", "host name", nullptr, nullptr, 0},
    THostPortCase{"host\nX-Injected: 1", "host\nX-Injected: 1", nullptr, nullptr, 0},
    THostPortCase{"h%C3%BCtte", "h%C3%BCtte", nullptr, nullptr, 0},
    THostPortCase{"hütte.example", "hütte.example", nullptr, nullptr, 0}));

} // namespace

// Where a datagram goes: an IPv4 address written as IPv6 is an IPv4 peer, reached over IPv4
// (an IPv6 socket that is IPv6 only cannot send to it, and a filter of address ranges admits it
// as IPv4).
TEST(ResolveAddresses, AnIpv4AddressWrittenAsIpv6IsSentOverIpv4)
{
    struct TCase {
        const char* Host;
        int Family;
        const char* Address;
    };
    for (const TCase& c : {TCase{"[::ffff:127.0.0.1]", AF_INET, "127.0.0.1"}, TCase{"::ffff:10.20.0.5", AF_INET, "10.20.0.5"},
                           TCase{"127.0.0.1", AF_INET, "127.0.0.1"}, TCase{"::1", AF_INET6, "::1"},
                           TCase{"[fd00:20::1]", AF_INET6, "fd00:20::1"}}) {
        SCOPED_TRACE(c.Host);
        std::string error;
        const std::vector<TEndpoint> endpoints = ResolveAddresses(c.Host, 1161, error);
        ASSERT_EQ(endpoints.size(), 1u) << error;
        EXPECT_EQ(endpoints[0].Address.Any.sa_family, c.Family);
        EXPECT_EQ(endpoints[0].Length, c.Family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        EXPECT_EQ(AddressText(endpoints[0]), c.Address);
        const auto* port = c.Family == AF_INET ? &reinterpret_cast<const sockaddr_in*>(&endpoints[0].Address)->sin_port
                                               : &reinterpret_cast<const sockaddr_in6*>(&endpoints[0].Address)->sin6_port;
        EXPECT_EQ(ntohs(*port), 1161);
    }
}
