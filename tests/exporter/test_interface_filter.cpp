// Which interfaces a profile's filter admits, the filter written as in the configuration file.
#include "exporter/exporter_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Exporter;

namespace {

TInterfaceInfo Port(const char* AName, const char* ADescr, const char* AAlias, int32_t AIfType, int32_t AAdminStatus)
{
    TInterfaceInfo port;
    port.Name = AName;
    port.Descr = ADescr;
    port.Alias = AAlias;
    port.IfType = AIfType;
    port.AdminStatus = AAdminStatus;
    return port;
}

const TInterfaceInfo kGi = Port("Gi0/1", "GigabitEthernet0/1", "uplink core1", 6, 1);
const TInterfaceInfo kTenGi = Port("TenGi0/2", "TenGigabitEthernet0/2", "", 6, 1);
const TInterfaceInfo kSub = Port("Gi0/1.100", "GigabitEthernet0/1.100", "vlan 100", 135, 1);
const TInterfaceInfo kLag = Port("Po1", "Port-channel1", "to dist", 161, 2);
const TInterfaceInfo kLoopback = Port("Lo0", "Loopback0", "", 24, 3);
const TInterfaceInfo kUnknown = Port("x", "x", "x", 0, 0);   // type and admin status not given

struct TFilterCase {
    const char* Filter;   // the flow mapping under "interfaces:"
    std::vector<const TInterfaceInfo*> Admitted;
};

const std::vector<const TInterfaceInfo*> kAll = {&kGi, &kTenGi, &kSub, &kLag, &kLoopback, &kUnknown};

void PrintTo(const TFilterCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Filter;
}

class InterfaceFilter : public ::testing::TestWithParam<TFilterCase> {};

TEST_P(InterfaceFilter, AdmitsExactlyTheExpectedPorts)
{
    const TExporterConfig config =
        ParseConfig(std::string("profiles:\n  p:\n    interfaces: ") + GetParam().Filter + "\n", "test.yml", "/");
    const TInterfaceFilter& filter = config.Profiles.at("p").Interfaces;
    for (const TInterfaceInfo* port : kAll) {
        const bool expected = std::find(GetParam().Admitted.begin(), GetParam().Admitted.end(), port) !=
                              GetParam().Admitted.end();
        EXPECT_EQ(filter.Admits(*port), expected) << port->Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Conditions, InterfaceFilter, ::testing::Values(
    TFilterCase{"{}", kAll},
    TFilterCase{"{if_type: [ethernetCsmacd]}", {&kGi, &kTenGi}},
    TFilterCase{"{if_type: [IEEE8023ADLAG, 24]}", {&kLag, &kLoopback}},
    TFilterCase{"{if_type: [135]}", {&kSub}},
    // A part of the text is enough; anchors ask for the whole of it.
    TFilterCase{"{if_name: 'Gi0'}", {&kGi, &kTenGi, &kSub}},
    TFilterCase{"{if_name: '^Gi0/1$'}", {&kGi}},
    TFilterCase{"{if_name: '^(Gi|Te)', if_name_exclude: '\\.[0-9]+$'}", {&kGi, &kTenGi}},
    TFilterCase{"{if_descr: 'Ethernet', if_descr_exclude: '^Ten'}", {&kGi, &kSub}},
    TFilterCase{"{if_alias: '.'}", {&kGi, &kSub, &kLag, &kUnknown}},
    TFilterCase{"{if_alias_exclude: 'core|vlan'}", {&kTenGi, &kLag, &kLoopback, &kUnknown}},
    TFilterCase{"{admin_status: up}", {&kGi, &kTenGi, &kSub}},
    TFilterCase{"{admin_status: Down}", {&kLag}},
    TFilterCase{"{admin_status: testing}", {&kLoopback}},
    // Every condition must hold.
    TFilterCase{"{if_type: [6, 161], admin_status: up, if_alias: '.'}", {&kGi}}));

// Aliases are the device's texts, set by anyone with write access to it; an expression meets
// them at every scrape, on the thread that serves every device.
struct THostileCase {
    const char* Filter;
    std::string Alias;
    bool Admitted;
};

void PrintTo(const THostileCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Filter << " on " << ACase.Alias.size() << " bytes";
}

class HostileAlias : public ::testing::TestWithParam<THostileCase> {};

TEST_P(HostileAlias, IsMatchedInLinearTimeAndBoundedLength)
{
    const TExporterConfig config =
        ParseConfig(std::string("profiles:\n  p:\n    interfaces: ") + GetParam().Filter + "\n", "test.yml", "/");
    const TInterfaceInfo port = Port("Gi0/1", "GigabitEthernet0/1", GetParam().Alias.c_str(), 6, 1);
    EXPECT_EQ(config.Profiles.at("p").Interfaces.Admits(port), GetParam().Admitted);
}

const std::string kSeven = "Uplink to core router number one in building seven!";
const std::string kLong = "A" + std::string(39'998, 'x') + "Z";

INSTANTIATE_TEST_SUITE_P(Texts, HostileAlias, ::testing::Values(
    // A backtracking engine tries every split of the words: minutes for these 51 characters.
    THostileCase{"{if_alias_exclude: '^(\\w+\\s?)*$'}", kSeven, true},
    THostileCase{"{if_alias: '^(\\w+\\s?)*!$'}", kSeven, true},
    // A recursive engine runs out of stack on 40 000 characters. Only the first 1 024 bytes of
    // a text are matched, so an anchor at its end does not reach past them.
    THostileCase{"{if_alias: '^A.*x$'}", kLong, true},
    THostileCase{"{if_alias: '^A.*Z'}", kLong, false},
    // A byte that is no UTF-8 is no character (the expression's . does not match it); the
    // text around it is matched as usual.
    THostileCase{"{if_alias: '^up.link$'}", "up\xFFlink", false},
    THostileCase{"{if_alias: '^up[^a-z]link$'}", "up\xFFlink", false},
    THostileCase{"{if_alias: 'link$'}", "up\xFFlink", true},
    THostileCase{"{if_alias_exclude: 'link'}", "up\xC3", true}));

} // namespace
