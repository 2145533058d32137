/*
 * Tests TSavedDevices, a list of device profiles kept newest first. Remember matches an existing
 * profile by host (letter case ignored), port and version, moves it to the front and updates it.
 * It otherwise adds a profile whose name is made unique. Rename and Remove find profiles by name,
 * ignoring case. Save and Load use numbered keys in a [Devices] section and write sealed passwords
 * only when asked. The tests also cover skipping damaged entries, the list stored inside
 * TPanelSettings, and a three-way merge of two windows' changes.
 */
#include "app/ini_file.h"
#include "app/panel_settings.h"
#include "app/saved_devices.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

using namespace App;
using TestSupport::TTempDir;

namespace {

class SavedDevicesTest : public ::testing::Test {
protected:
    TTempDir FDir;
    TScopedEnv FData{"XDG_DATA_HOME", FDir.File("data")};
};

// Only host and port are set, so every other field has the TSavedDevice default.
TSavedDevice Device(const std::string& AHost, int32_t APort = 161)
{
    TSavedDevice device;
    device.Host = AHost;
    device.Port = APort;
    return device;
}

// "host:port" in list order, so a test sees both order and which device each entry is.
std::vector<std::string> Hosts(const TSavedDevices& ADevices)
{
    std::vector<std::string> hosts;
    for (const TDeviceProfile& profile : ADevices.Items())
        hosts.push_back(profile.Device.Host + ":" + std::to_string(profile.Device.Port));
    return hosts;
}

} // namespace

TEST_F(SavedDevicesTest, TheNewestComesFirstOnceAndNoneDropsOut)
{
    TSavedDevices devices;
    devices.Remember(Device("sw1"));
    devices.Remember(Device("sw2"));
    devices.Remember(Device("sw1", 1161));
    // sw1 on port 1161 is another device than sw1 on 161. Each call puts its device first, giving
    // sw1:1161, sw2:161, sw1:161.
    EXPECT_EQ(Hosts(devices), (std::vector<std::string>{"sw1:1161", "sw2:161", "sw1:161"}));
    TSavedDevice again = Device("SW2");
    again.Community = "neu";
    // "SW2" matches sw2 regardless of case. The profile moves to the front and takes the new
    // spelling and community rather than being added twice.
    devices.Remember(again);
    EXPECT_EQ(Hosts(devices), (std::vector<std::string>{"SW2:161", "sw1:1161", "sw1:161"}))
        << "the same host in other letters is the same device";
    EXPECT_EQ(devices.Items().front().Device.Community, "neu");

    // More than the twenty that older versions kept: every profile stays, and all of them are
    // written and read back.
    for (size_t i = 0; i < 30; ++i)
        devices.Remember(Device("r" + std::to_string(i)));
    // 3 + 30 = 33: the list has no upper bound.
    ASSERT_EQ(devices.Items().size(), 33u);
    EXPECT_EQ(devices.Items().front().Device.Host, "r29");
    EXPECT_EQ(devices.Items().back().Device.Host, "sw1");
    TIniFile ini;
    devices.Save(ini, false);
    TSavedDevices read;
    read.Load(ini, false);
    EXPECT_EQ(read.Items(), devices.Items());
    // Fewer again: the numbers beyond them are gone from the file.
    devices.Remove("r29");
    devices.Save(ini, false);
    read.Load(ini, false);
    EXPECT_EQ(read.Items().size(), 32u);
    // The list saved before had 33 entries, up to Host33. Saving 32 must delete that leftover key.
    EXPECT_EQ(ini.ReadString("Devices", "Host33", "none"), "none");
}

std::vector<std::string> Names(const TSavedDevices& ADevices)
{
    std::vector<std::string> names;
    for (const TDeviceProfile& profile : ADevices.Items())
        names.push_back(profile.Name);
    return names;
}

TEST_F(SavedDevicesTest, EachVersionOfADeviceHasItsOwnProfile)
{
    TSavedDevices devices;
    TSavedDevice v3 = Device("10.0.0.1");
    v3.Version = Snmp::TSnmpVersion::snmpV3;
    v3.User = "monitor";
    v3.AuthPassword = "Geheim-Auth-1";
    v3.PrivPassword = "Geheim-Priv-2";
    devices.Remember(v3, "core1");
    TSavedDevice v1 = Device("10.0.0.1");
    v1.Version = Snmp::TSnmpVersion::snmpV1;
    devices.Remember(v1, "core1");
    // Same host, other version: a second profile. "core1" is taken, so the new one gets its
    // version as a suffix, and being newest it comes first.
    ASSERT_EQ(Names(devices), (std::vector<std::string>{"core1 (v1)", "core1"}));
    EXPECT_EQ(devices.Items()[1].Device, v3) << "the other version's credentials stay";

    v3.AuthPassword = "Neu-Auth-3";
    // Same host, port and version as the first profile: it is updated and moved to the front, but
    // the name passed in is ignored.
    devices.Remember(v3, "core1-umbenannt");
    EXPECT_EQ(Names(devices), (std::vector<std::string>{"core1", "core1 (v1)"})) << "a profile keeps its name";
    EXPECT_EQ(devices.Items()[0].Device.AuthPassword, "Neu-Auth-3");

    // New profiles: the sysName, else the host, made unique with the version, then the port.
    devices.Remember(Device("10.0.0.2"), "");
    devices.Remember(Device("10.0.0.3"), "core1");
    devices.Remember(Device("10.0.0.4"), "core1");
    devices.Remember(Device("10.0.0.5"), "core1");
    devices.Remember(Device("10.0.0.6"), "  Gang\tB\n ");
    EXPECT_EQ(Names(devices), (std::vector<std::string>{"Gang B", "core1 (2)", "core1 (v2c, Port 161)",
                                                         "core1 (v2c)", "10.0.0.2", "core1", "core1 (v1)"}));
}

TEST_F(SavedDevicesTest, ProfilesAreRenamedAndRemovedByName)
{
    TSavedDevices devices;
    devices.Remember(Device("10.0.0.1"), "core1");
    devices.Remember(Device("10.0.0.2"), "core2");
    // Rows run in order on one list, so each row starts from the names the row before left.
    const struct {
        const char* Name;
        const char* NewName;
        TNameProblem Problem;
        std::vector<std::string> Names;
    } cases[] = {
        {"core2", "CORE1", TNameProblem::Taken, {"core2", "core1"}},
        {"core2", " \t", TNameProblem::Empty, {"core2", "core1"}},
        {"CORE2", "Core2", TNameProblem::None, {"Core2", "core1"}},
        {"core1", "  Labor ", TNameProblem::None, {"Core2", "Labor"}},
    };
    // "CORE1" clashes with core1 regardless of case, and a name of only whitespace counts as
    // empty. Renaming core2 to itself in other letters is allowed, and the new name is trimmed.
    for (const auto& c : cases) {
        EXPECT_EQ(devices.Rename(c.Name, c.NewName), c.Problem) << c.NewName;
        EXPECT_EQ(Names(devices), c.Names) << c.NewName;
    }
    devices.Remove("labor");
    EXPECT_EQ(Names(devices), (std::vector<std::string>{"Core2"}));
}

TEST_F(SavedDevicesTest, EntriesWithoutNamesAreNamedAfterTheirHost)
{
    TSavedDevices devices;
    // Entries without Name take their host, and even names from the file are made unique. SW1
    // clashes with sw1 and gets "(v3)" from Version 2, entry 4 gets "(v1)" from Version 0, and
    // "keller" clashes with "Keller" and gets the default version's "(v2c)".
    devices.Load(TIniFile::FromText("[Devices]\n"
                                    "Host1=sw1\nVersion1=2\n"
                                    "Name2=Keller\nHost2=sw2\n"
                                    "Host3=SW1\nPort3=1161\nVersion3=2\n"
                                    "Host4=sw1\nVersion4=0\n"
                                    "Name5=keller\nHost5=sw5\n"),
                 false);
    const std::vector<std::string> names{"sw1", "Keller", "SW1 (v3)", "sw1 (v1)", "keller (v2c)"};
    EXPECT_EQ(Names(devices), names);

    TIniFile ini;
    devices.Save(ini, false);
    // Names derived at load are written back as Name keys.
    EXPECT_EQ(ini.ReadString("Devices", "Name1", ""), "sw1");
    TSavedDevices again;
    again.Load(ini, false);
    EXPECT_EQ(Names(again), names);
}

TEST_F(SavedDevicesTest, WrittenAndReadBackWithPasswordsOnlyWhenAsked)
{
    TSavedDevices devices;
    TSavedDevice v3 = Device("core1.example.net", 1161);
    v3.Version = Snmp::TSnmpVersion::snmpV3;
    v3.User = "monitor";
    v3.Context = "vlan-20";
    v3.AuthProtocol = Snmp::TSnmpAuthProtocol::authSHA512;
    v3.PrivProtocol = Snmp::TSnmpPrivProtocol::privAES256C;
    v3.AuthPassword = "Geheim-Auth-1";
    v3.PrivPassword = "Geheim-Priv-2";
    TSavedDevice v1 = Device("sw2.example");
    v1.Version = Snmp::TSnmpVersion::snmpV1;
    v1.Community = "lesen";
    devices.Remember(v1);
    devices.Remember(v3);

    // Beside the foreign section, [Devices] holds a comment line that Save must keep while it
    // rewrites the entries.
    TIniFile ini = TIniFile::FromText("[Hersteller]\nName=Eigenbau\n[Devices]\n; von Hand\n");
    devices.Save(ini, true);
    const std::string text = ini.Text();
    EXPECT_EQ(text.find("Geheim"), std::string::npos) << text;
    EXPECT_NE(text.find("; von Hand"), std::string::npos) << text;
    EXPECT_EQ(ini.ReadString("Hersteller", "Name", ""), "Eigenbau");

    TSavedDevices loaded;
    loaded.Load(TIniFile::FromText(text), true);
    EXPECT_EQ(loaded.Items(), devices.Items());
    // Loading without passwords still keeps every other field. Items[0] is the v3 device because
    // it was remembered last.
    loaded.Load(TIniFile::FromText(text), false);
    ASSERT_EQ(loaded.Items().size(), 2u);
    EXPECT_EQ(loaded.Items()[0].Device.AuthPassword, "");
    EXPECT_EQ(loaded.Items()[0].Device.User, "monitor");

    // Without "save passwords" the sealed values leave the file; fewer entries leave no rest.
    TSavedDevices one;
    one.Remember(v3);
    // Saving one entry without passwords over the file of two must remove Password1 and every key
    // of entry 2.
    one.Save(ini, false);
    EXPECT_EQ(ini.Text().find("Password1"), std::string::npos) << ini.Text();
    EXPECT_EQ(ini.ReadString("Devices", "Host2", ""), "");
    EXPECT_EQ(ini.ReadString("Devices", "Community2", "fehlt"), "fehlt");
}

TEST_F(SavedDevicesTest, DamagedEntriesAreSkipped)
{
    struct Case {
        const char* Keys;
        bool Kept;
    };
    // Every case is followed by a valid Host2=next, which must always load. Kept says whether
    // entry 1 survives. Empty Port and Version fall back to defaults, and a bad sealed password
    // keeps the entry. A missing host, port 0, 70000 or "abc", Version 3 and protocols out of
    // range drop it, where the panel settings clamp instead.
    const Case cases[] = {
        {"Host1=sw\n", true},
        {"Host1=sw\nPort1=\nVersion1=\n", true},
        {"Host1=\nPort1=161\n", false},
        {"Port1=161\n", false},
        {"Host1=sw\nPort1=0\n", false},
        {"Host1=sw\nPort1=70000\n", false},
        {"Host1=sw\nPort1=abc\n", false},
        {"Host1=sw\nVersion1=3\n", false},
        {"Host1=sw\nAuthProtocol1=7\n", false},
        {"Host1=sw\nPrivProtocol1=-1\n", false},
        {"Host1=sw\nAuthPassword1=kaputt\n", true},
    };
    for (const Case& c : cases) {
        TSavedDevices devices;
        devices.Load(TIniFile::FromText(std::string("[Devices]\n") + c.Keys + "Host2=next\n"), true);
        std::vector<std::string> expected{"next:161"};
        if (c.Kept)
            expected.insert(expected.begin(), "sw:161");
        EXPECT_EQ(Hosts(devices), expected) << c.Keys;
    }
}

TEST_F(SavedDevicesTest, ThePanelSettingsCarryThemWithItsPasswordChoice)
{
    TPanelSettings saved;
    saved.SavePasswords = true;
    TSavedDevice device = Device("sw1");
    device.Version = Snmp::TSnmpVersion::snmpV3;
    device.AuthPassword = "Geheim-Auth-1";
    saved.Devices.Remember(device);
    saved.ExportFolder = "/home/nutzer/Exporte";
    TIniFile ini;
    saved.Save(ini);

    TPanelSettings loaded;
    // The devices come back with AuthPassword, so SavePasswords=true was passed on to the device
    // list.
    loaded.Load(ini);
    EXPECT_EQ(loaded.Devices.Items(), saved.Devices.Items());
    EXPECT_EQ(loaded.ExportFolder, "/home/nutzer/Exporte");

    // A file from before: no devices, no folder.
    loaded.Load(TIniFile::FromText("[SNMP]\nHost=alt\n"));
    EXPECT_TRUE(loaded.Devices.Items().empty());
    EXPECT_EQ(loaded.ExportFolder, "");
}

// Two windows on one settings file: what this one did since it read the file (base) joins
// what the other one wrote meanwhile (theirs), change by change.
TEST_F(SavedDevicesTest, AWindowsChangesAreMergedWithWhatAnotherWindowWrote)
{
    TSavedDevices base;
    base.Remember(Device("keep"));
    base.Remember(Device("gone-here"));
    base.Remember(Device("gone-there"));
    base.Remember(Device("renamed-here"));
    base.Remember(Device("renamed-there"));

    TSavedDevices mine = base;
    mine.Remove("gone-here");
    ASSERT_EQ(mine.Rename("renamed-here", "Hier umbenannt"), TNameProblem::None);
    mine.Remember(Device("added-here"));
    mine.Remember(Device("twin"), "Kern");

    TSavedDevices theirs = base;
    theirs.Remove("gone-there");
    ASSERT_EQ(theirs.Rename("renamed-there", "Dort umbenannt"), TNameProblem::None);
    theirs.Remember(Device("added-there"));
    theirs.Remember(Device("other-twin"), "Kern");

    // In this case the result keeps this window's order without what either side removed, takes
    // both renames, and appends the other window's additions after it in their order. The other
    // window's "Kern" clashes with this one's and gets a version suffix.
    const TSavedDevices merged = TSavedDevices::Merged(base, mine, theirs);
    EXPECT_EQ(Hosts(merged), (std::vector<std::string>{"twin:161", "added-here:161", "renamed-there:161",
                                                       "renamed-here:161", "keep:161", "other-twin:161",
                                                       "added-there:161"}));
    EXPECT_EQ(Names(merged), (std::vector<std::string>{"Kern", "added-here", "Dort umbenannt", "Hier umbenannt",
                                                       "keep", "Kern (v2c)", "added-there"}));
    // Nothing happened elsewhere: this window's list as it stands.
    EXPECT_EQ(TSavedDevices::Merged(base, mine, base).Items(), mine.Items());
}
