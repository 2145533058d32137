/*
 * Tests TPanelSettings writing to and reading from a TIniFile: the exact text of a fresh file, a
 * round trip that keeps sections and keys it does not own and never writes passwords in plain
 * text, clamping and defaults for bad or missing values, the saved view layout, and alarm settings
 * kept per page. Every Load is read back from a fresh TIniFile::FromText of the saved text, so the
 * checks go through the written form and not the in-memory one. The fixture points XDG_DATA_HOME
 * into a temporary folder, so whatever the settings write under the data home stays out of the
 * real one.
 */
#include "app/ini_file.h"
#include "app/panel_settings.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

using namespace App;
using TestSupport::TTempDir;

namespace {

// FDir is declared before FData, so it is built first and FData can take a path inside it. Members
// are destroyed in reverse order, so the variable is restored before the folder goes.
class PanelSettings : public ::testing::Test {
protected:
    TTempDir FDir;
    TScopedEnv FData{"XDG_DATA_HOME", FDir.File("data")};
};

} // namespace

TEST_F(PanelSettings, ANewFileGetsTheSectionsAndKeysInTheirKnownOrder)
{
    TPanelSettings settings;
    // The spaces around the host must reach the file unchanged, as the expected "Host= router "
    // shows.
    settings.Connection.Host = " router ";
    // An empty community is written as an empty value, not replaced by a default.
    settings.Connection.Community = "";
    settings.OnlyUp = true;
    TIniFile ini;
    settings.Save(ini);
    // Sections come in a fixed order with a blank line between them, and the last one has none
    // after it. Every other value is the default of a fresh TPanelSettings.
    EXPECT_EQ(ini.Text(), "[SNMP]\nHost= router \nCommunity=\nVersion=1\nPort=161\nInterval=2\n\n"
                          "[SNMPv3]\nUser=\nAuthProtocol=2\nPrivProtocol=2\nContext=\nSavePasswords=0\n\n"
                          "[View]\nOnlyUp=1\nScaleSpeed=0\n");
}

TEST_F(PanelSettings, RoundTripKeepsForeignSectionsAndSealsPasswords)
{
    // A file that already holds an unrelated section and an extra key in [SNMP]. Save has to
    // change Host and leave both of them where they are.
    TIniFile ini = TIniFile::FromText("[Hersteller]\nName=Eigenbau\n[SNMP]\nHost=alt\nEigener=Wert\n");
    TPanelSettings saved;
    saved.Connection.Host = "core1.example.net";
    saved.Connection.Version = Snmp::TSnmpVersion::snmpV3;
    saved.Connection.Port = 1161;
    saved.IntervalIndex = 5;
    saved.Connection.User = "monitor";
    saved.Connection.AuthProtocol = Snmp::TSnmpAuthProtocol::authSHA512;
    saved.Connection.PrivProtocol = Snmp::TSnmpPrivProtocol::privAES256C;
    saved.Connection.Context = "vlan-20";
    saved.SavePasswords = true;
    saved.Connection.AuthPassword = "Geheim-Auth-1";
    saved.Connection.PrivPassword = "Geheim-Priv-2";
    saved.ScaleSpeed = true;
    saved.Save(ini);

    const std::string text = ini.Text();
    // Searching the whole text for the password prefix shows that neither password was written in
    // clear.
    EXPECT_EQ(text.find("Geheim"), std::string::npos) << text;
    EXPECT_EQ(ini.ReadString("Hersteller", "Name", ""), "Eigenbau");
    EXPECT_EQ(ini.ReadString("SNMP", "Eigener", ""), "Wert");

    TPanelSettings loaded;
    loaded.Load(TIniFile::FromText(text));
    EXPECT_EQ(loaded.Connection.Host, saved.Connection.Host);
    EXPECT_EQ(loaded.Connection.Version, saved.Connection.Version);
    EXPECT_EQ(loaded.Connection.Port, 1161);
    EXPECT_EQ(loaded.IntervalIndex, 5);
    EXPECT_EQ(loaded.Connection.User, "monitor");
    EXPECT_EQ(loaded.Connection.AuthProtocol, saved.Connection.AuthProtocol);
    EXPECT_EQ(loaded.Connection.PrivProtocol, saved.Connection.PrivProtocol);
    EXPECT_EQ(loaded.Connection.Context, "vlan-20");
    EXPECT_TRUE(loaded.SavePasswords);
    // The sealed values open again because protecting and unprotecting run against the same key
    // under the temporary data home.
    EXPECT_EQ(loaded.Connection.AuthPassword, "Geheim-Auth-1");
    EXPECT_EQ(loaded.Connection.PrivPassword, "Geheim-Priv-2");
    EXPECT_TRUE(loaded.ScaleSpeed);

    // Without "save passwords" the sealed values leave the file.
    loaded.SavePasswords = false;
    // Saving again onto the same ini that holds sealed passwords must remove the AuthPassword and
    // PrivPassword keys, not leave the old values behind.
    loaded.Save(ini);
    EXPECT_EQ(ini.Text().find("Password="), std::string::npos) << ini.Text();
}

TEST_F(PanelSettings, OutOfRangeValuesAreClampedAndMissingKeysGiveDefaults)
{
    TPanelSettings loaded;
    loaded.Load(TIniFile::FromText("[SNMP]\nVersion=7\nInterval=-3\n[SNMPv3]\nAuthProtocol=99\nPrivProtocol=-1\n"
                                   "SavePasswords=1\nAuthPassword=kaputt\n"));
    // Each enum read out of range goes to the nearer end: Version 7 becomes snmpV3, Interval -3
    // becomes index 0, AuthProtocol 99 becomes authSHA512 and PrivProtocol -1 becomes privNone.
    // Community and Port are missing, so they take "public" and 161.
    EXPECT_EQ(loaded.Connection.Version, Snmp::TSnmpVersion::snmpV3);
    EXPECT_EQ(loaded.IntervalIndex, 0);
    EXPECT_EQ(loaded.Connection.AuthProtocol, Snmp::TSnmpAuthProtocol::authSHA512);
    EXPECT_EQ(loaded.Connection.PrivProtocol, Snmp::TSnmpPrivProtocol::privNone);
    EXPECT_EQ(loaded.Connection.Community, "public");
    EXPECT_EQ(loaded.Connection.Port, 161);
    // "kaputt" is no sealed value, so even with SavePasswords=1 the password loads as empty.
    EXPECT_EQ(loaded.Connection.AuthPassword, "") << "a damaged sealed value decrypts to nothing";

    // The port is kept as stored; only what is no number gives the default.
    loaded.Load(TIniFile::FromText("[SNMP]\nPort=70000\n"));
    // Unlike a saved device entry, which drops a port of 70000, the panel's own port is not
    // range-checked.
    EXPECT_EQ(loaded.Connection.Port, 70000);
    loaded.Load(TIniFile::FromText("[SNMP]\nPort=abc\n"));
    EXPECT_EQ(loaded.Connection.Port, 161);
}

TEST_F(PanelSettings, TheViewAsTheUserLeftItComesBack)
{
    TPanelSettings saved;
    saved.ChartHeight = 310;
    saved.ColumnWidths = {50, 90, 260, 200};
    saved.ColumnOrder = {0, 1, 10, 2, 3};
    saved.SortColumn = 7;
    saved.SortDescending = true;
    TIniFile ini;
    saved.Save(ini);
    // Lists are stored as comma-joined numbers without spaces.
    EXPECT_EQ(ini.ReadString("View", "ColumnWidths", ""), "50,90,260,200");
    EXPECT_EQ(ini.ReadString("View", "ColumnOrder", ""), "0,1,10,2,3");

    TPanelSettings loaded;
    loaded.Load(TIniFile::FromText(ini.Text()));
    EXPECT_EQ(loaded.ChartHeight, 310);
    EXPECT_EQ(loaded.ColumnWidths, saved.ColumnWidths);
    EXPECT_EQ(loaded.ColumnOrder, saved.ColumnOrder);
    EXPECT_EQ(loaded.SortColumn, 7);
    EXPECT_TRUE(loaded.SortDescending);

    // A damaged list is dropped whole; what is missing is "none recorded".
    loaded.Load(TIniFile::FromText("[View]\nColumnWidths=50,x,260\nColumnOrder= 0 , 1 ,2\nChartHeight=-5\n"));
    // One item that is no number ("x") empties the whole width list. Spaces around numbers, as in
    // the order list, are accepted.
    EXPECT_TRUE(loaded.ColumnWidths.empty());
    EXPECT_EQ(loaded.ColumnOrder, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(loaded.ChartHeight, 0);
    // Load does not keep earlier values: SortColumn was 7 from the previous Load and falls back to
    // -1 because the key is missing, and a negative ChartHeight loads as 0.
    EXPECT_EQ(loaded.SortColumn, -1);
}

TEST_F(PanelSettings, EachPageKeepsItsAlarmSwitchAndMutedInterfacesWhateverTheirNames)
{
    TPanelSettings saved;
    saved.Alarms = false;
    // Names are the device's: line breaks, separators and escapes must not break the file.
    saved.AlarmsMuted = {"Gi1/0/1", "wan,backup", "evil\n[SNMP]\nHost=x", "100%=voll", "Ärger"};
    TIniFile ini;
    // Page index 1 writes to section "View 2", one more than the index.
    saved.Save(ini, 1);
    EXPECT_EQ(ini.ReadString("View 2", "Alarms", ""), "0");
    // The name with an embedded "[SNMP]" header and "Host=x" line must be escaped. If it were not,
    // ReadString would find that injected key.
    EXPECT_EQ(ini.ReadString("SNMP", "Host", "none"), "none") << ini.Text();

    TPanelSettings loaded;
    loaded.Load(TIniFile::FromText(ini.Text()), 1);
    EXPECT_FALSE(loaded.Alarms);
    EXPECT_EQ(loaded.AlarmsMuted, saved.AlarmsMuted);
    // Page 0 has no section in this file, so it gets the defaults: alarms on and nothing muted.
    loaded.Load(TIniFile::FromText(ini.Text()), 0);
    EXPECT_TRUE(loaded.Alarms) << "the first page has its own";
    EXPECT_TRUE(loaded.AlarmsMuted.empty());
}
