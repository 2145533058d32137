// Which targets allowed_targets admits.
#include "exporter/allowed_targets.h"

#include <gtest/gtest.h>

using namespace Exporter;

namespace {

// The whole rule, a name looked up by the system's resolver: where the exporter would send to.
std::optional<std::string> Admit(const TAllowedTargets& ATargets, const std::string& AHost)
{
    const TAllowedTargets::TAsWritten written = ATargets.AdmitAsWritten(AHost);
    if (!written.NeedsLookup)
        return written.Host;
    std::string unresolved;
    const auto endpoint = ATargets.AdmitAddresses(Snmp::ResolveAddresses(AHost, 0, unresolved));
    return endpoint ? std::optional<std::string>(Snmp::AddressText(*endpoint)) : std::nullopt;
}

TEST(AllowedTargets, EntriesThatAreNeitherRangeNorName)
{
    for (const char* entry : {"10.20.0.0/33", "fd00::/129", "10.20.0.0/", "10.20.0.0/x", "host/16", "a b", "host:161", ""}) {
        TAllowedTargets targets;
        EXPECT_THROW(targets.Add(entry), std::invalid_argument) << entry;
    }
}

TEST(AllowedTargets, NothingListedAdmitsNothing)
{
    const TAllowedTargets targets;
    EXPECT_TRUE(targets.Empty());
    for (const char* host : {"127.0.0.1", "::1", "localhost", "10.20.0.1"})
        EXPECT_FALSE(Admit(targets, host).has_value()) << host;
}

struct TAdmitCase {
    const char* Host;
    const char* SendTo;   // nullptr: refused
};

void PrintTo(const TAdmitCase& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Host << '"';
}

class AdmitRule : public ::testing::TestWithParam<TAdmitCase> {
protected:
    static TAllowedTargets Targets()
    {
        TAllowedTargets targets;
        for (const char* entry : {"10.20.0.0/16", "fd00:20::/48", "192.0.2.7", "core1.example.net", "127.0.0.0/8",
                                  "Switch-A.Lab."})
            targets.Add(entry);
        return targets;
    }
};

TEST_P(AdmitRule, SendsOnlyWhereTheListAllows)
{
    const auto admitted = Admit(Targets(), GetParam().Host);
    if (GetParam().SendTo == nullptr)
        EXPECT_FALSE(admitted.has_value()) << GetParam().Host << " -> " << admitted.value_or("");
    else
        EXPECT_EQ(admitted.value_or("(refused)"), GetParam().SendTo) << GetParam().Host;
}

INSTANTIATE_TEST_SUITE_P(Rules, AdmitRule, ::testing::Values(
    // Address literals: inside a range, or the one listed address.
    TAdmitCase{"10.20.0.1", "10.20.0.1"},
    TAdmitCase{"10.20.255.254", "10.20.255.254"},
    TAdmitCase{"10.21.0.1", nullptr},
    TAdmitCase{"192.0.2.7", "192.0.2.7"},
    TAdmitCase{"192.0.2.8", nullptr},
    TAdmitCase{"fd00:20::5", "fd00:20::5"},
    TAdmitCase{"fd00:20:0:ffff::1", "fd00:20:0:ffff::1"},
    TAdmitCase{"fd00:21::1", nullptr},
    TAdmitCase{"::ffff:10.20.3.4", "::ffff:10.20.3.4"},
    TAdmitCase{"::ffff:10.21.3.4", nullptr},
    // Listed names: letter case and the root's dot do not matter; the name goes on as it is.
    TAdmitCase{"core1.example.net", "core1.example.net"},
    TAdmitCase{"CORE1.Example.Net", "CORE1.Example.Net"},
    TAdmitCase{"core1.example.net.", "core1.example.net."},
    TAdmitCase{"switch-a.lab", "switch-a.lab"},
    TAdmitCase{"core2.example.net", nullptr},
    TAdmitCase{"example.net", nullptr},
    // An unlisted name that resolves into a range goes to the checked address, not the name.
    TAdmitCase{"localhost", "127.0.0.1"},
    TAdmitCase{"does-not-resolve.invalid", nullptr}));

TEST(AllowedTargets, UnlistedNameResolvingOutsideTheRangesIsRefused)
{
    TAllowedTargets targets;
    targets.Add("10.0.0.0/8");
    EXPECT_FALSE(Admit(targets, "localhost").has_value());
}

} // namespace
