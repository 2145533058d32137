#include "app/ini_file.h"
#include "app/panel_settings.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

using namespace App;
using TestSupport::TTempDir;

namespace {

class PanelSettings : public ::testing::Test {
protected:
    TTempDir FDir;
    TScopedEnv FData{"XDG_DATA_HOME", FDir.File("data")};
};

} // namespace

TEST_F(PanelSettings, ANewFileGetsTheSectionsAndKeysInTheirKnownOrder)
{
    TPanelSettings settings;
    settings.Host = " router ";
    settings.Community = "";
    settings.OnlyUp = true;
    TIniFile ini;
    settings.Save(ini);
    EXPECT_EQ(ini.Text(), "[SNMP]\nHost= router \nCommunity=\nVersion=1\nPort=161\nInterval=2\n\n"
                          "[SNMPv3]\nUser=\nAuthProtocol=2\nPrivProtocol=2\nContext=\nSavePasswords=0\n\n"
                          "[View]\nOnlyUp=1\nScaleSpeed=0\n");
}

TEST_F(PanelSettings, RoundTripKeepsForeignSectionsAndSealsPasswords)
{
    TIniFile ini = TIniFile::FromText("[Hersteller]\nName=Eigenbau\n[SNMP]\nHost=alt\nEigener=Wert\n");
    TPanelSettings saved;
    saved.Host = "core1.example.net";
    saved.Version = Snmp::TSnmpVersion::snmpV3;
    saved.Port = 1161;
    saved.IntervalIndex = 5;
    saved.User = "monitor";
    saved.AuthProtocol = Snmp::TSnmpAuthProtocol::authSHA512;
    saved.PrivProtocol = Snmp::TSnmpPrivProtocol::privAES256C;
    saved.Context = "vlan-20";
    saved.SavePasswords = true;
    saved.AuthPassword = "Geheim-Auth-1";
    saved.PrivPassword = "Geheim-Priv-2";
    saved.ScaleSpeed = true;
    saved.Save(ini);

    const std::string text = ini.Text();
    EXPECT_EQ(text.find("Geheim"), std::string::npos) << text;
    EXPECT_EQ(ini.ReadString("Hersteller", "Name", ""), "Eigenbau");
    EXPECT_EQ(ini.ReadString("SNMP", "Eigener", ""), "Wert");

    TPanelSettings loaded;
    loaded.Load(TIniFile::FromText(text));
    EXPECT_EQ(loaded.Host, saved.Host);
    EXPECT_EQ(loaded.Version, saved.Version);
    EXPECT_EQ(loaded.Port, 1161);
    EXPECT_EQ(loaded.IntervalIndex, 5);
    EXPECT_EQ(loaded.User, "monitor");
    EXPECT_EQ(loaded.AuthProtocol, saved.AuthProtocol);
    EXPECT_EQ(loaded.PrivProtocol, saved.PrivProtocol);
    EXPECT_EQ(loaded.Context, "vlan-20");
    EXPECT_TRUE(loaded.SavePasswords);
    EXPECT_EQ(loaded.AuthPassword, "Geheim-Auth-1");
    EXPECT_EQ(loaded.PrivPassword, "Geheim-Priv-2");
    EXPECT_TRUE(loaded.ScaleSpeed);

    // Without "save passwords" the sealed values leave the file.
    loaded.SavePasswords = false;
    loaded.Save(ini);
    EXPECT_EQ(ini.Text().find("Password="), std::string::npos) << ini.Text();
}

TEST_F(PanelSettings, OutOfRangeValuesAreClampedAndMissingKeysGiveDefaults)
{
    TPanelSettings loaded;
    loaded.Load(TIniFile::FromText("[SNMP]\nVersion=7\nInterval=-3\n[SNMPv3]\nAuthProtocol=99\nPrivProtocol=-1\n"
                                   "SavePasswords=1\nAuthPassword=kaputt\n"));
    EXPECT_EQ(loaded.Version, Snmp::TSnmpVersion::snmpV3);
    EXPECT_EQ(loaded.IntervalIndex, 0);
    EXPECT_EQ(loaded.AuthProtocol, Snmp::TSnmpAuthProtocol::authSHA512);
    EXPECT_EQ(loaded.PrivProtocol, Snmp::TSnmpPrivProtocol::privNone);
    EXPECT_EQ(loaded.Community, "public");
    EXPECT_EQ(loaded.Port, 161);
    EXPECT_EQ(loaded.AuthPassword, "") << "a damaged sealed value decrypts to nothing";
}
