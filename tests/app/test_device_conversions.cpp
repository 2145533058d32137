/*
 * Tests the conversions between a saved device and SNMP connection settings. PortFromText reads
 * the port field. ConnectionSettings joins a device with the timeout, retries and repetitions from
 * the options. SavedDevice turns settings back into a device.
 */
#include "app/device_conversions.h"

#include <gtest/gtest.h>

using namespace App;

TEST(DeviceConversions, APortTextGivesItsNumberOrZero)
{
    struct Case { const char* Text; int32_t Port; };
    // Empty text gives 161 and leading zeros are read. Values outside 0 to 65535 come back
    // unchanged. Text beyond the int32 range, or with any non-digit other than a leading minus,
    // gives 0; a leading space or plus sign counts as such a non-digit.
    const Case cases[] = {
        {"", 161}, {"1161", 1161}, {"0161", 161}, {"65535", 65535}, {"70000", 70000}, {"0", 0}, {"-5", -5},
        {"99999999999999999999", 0}, {"2147483648", 0}, {"abc", 0}, {" 161", 0}, {"+161", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortFromText(c.Text), c.Port) << '"' << c.Text << '"';
}

TEST(DeviceConversions, SettingsTakeTheDeviceAndTheOptions)
{
    TSavedDevice device;
    device.Host = " core1 ";
    device.Port = 1161;
    device.Version = Snmp::TSnmpVersion::snmpV3;
    device.Community = "";
    device.User = " admin ";
    device.Context = "vlan-20";
    device.AuthProtocol = Snmp::TSnmpAuthProtocol::authSHA256;
    device.PrivProtocol = Snmp::TSnmpPrivProtocol::privAES256C;
    device.AuthPassword = "Geheim-Auth";
    device.PrivPassword = "Geheim-Priv";
    TAppOptions options;
    options.TimeoutMs = 2500;
    options.Retries = 3;
    options.MaxRepetitions = 40;

    Snmp::TSnmpSettings expected;
    expected.Host = " core1 ";
    expected.Port = 1161;
    expected.Version = Snmp::TSnmpVersion::snmpV3;
    expected.Community = "public";
    expected.UserName = " admin ";
    expected.ContextName = "vlan-20";
    expected.AuthProtocol = Snmp::TSnmpAuthProtocol::authSHA256;
    expected.PrivProtocol = Snmp::TSnmpPrivProtocol::privAES256C;
    expected.AuthPassword = "Geheim-Auth";
    expected.PrivPassword = "Geheim-Priv";
    expected.TimeoutMs = 2500;
    expected.Retries = 3;
    expected.MaxRepetitions = 40;
    EXPECT_EQ(ConnectionSettings(device, options), expected) << "texts as they stand, an empty community is public";

    struct Case { int32_t Port; uint16_t Expected; };
    // Ports outside 1 to 65535 become 0, including values that would wrap when cut to 16 bits,
    // such as 65536 and -65535.
    const Case ports[] = {{1, 1}, {65535, 65535}, {0, 0}, {65536, 0}, {70000, 0}, {-5, 0}, {-65535, 0}};
    for (const Case& c : ports) {
        device.Port = c.Port;
        EXPECT_EQ(ConnectionSettings(device, options).Port, c.Expected) << c.Port << ": 0 is refused by the check";
    }
}

TEST(DeviceConversions, TheDeviceOfSettingsKeepsSnmpV3ValuesOnlyForV3)
{
    Snmp::TSnmpSettings settings;
    settings.Host = "router";
    settings.Port = 1161;
    settings.Community = "lesen";
    settings.UserName = "admin";
    settings.ContextName = "vlan-20";
    settings.AuthProtocol = Snmp::TSnmpAuthProtocol::authSHA512;
    settings.PrivProtocol = Snmp::TSnmpPrivProtocol::privDES;
    settings.AuthPassword = "Geheim-Auth";
    settings.PrivPassword = "Geheim-Priv";

    // For v1 and v2c only host, port, version and community carry over; the SNMPv3 fields keep
    // TSavedDevice's defaults.
    for (const auto version : {Snmp::TSnmpVersion::snmpV1, Snmp::TSnmpVersion::snmpV2c}) {
        settings.Version = version;
        TSavedDevice expected;
        expected.Host = "router";
        expected.Port = 1161;
        expected.Version = version;
        expected.Community = "lesen";
        EXPECT_EQ(SavedDevice(settings), expected) << static_cast<int>(version);
    }

    settings.Version = Snmp::TSnmpVersion::snmpV3;
    const TSavedDevice v3 = SavedDevice(settings);
    EXPECT_EQ(v3.User, "admin");
    EXPECT_EQ(v3.Context, "vlan-20");
    EXPECT_EQ(v3.AuthProtocol, Snmp::TSnmpAuthProtocol::authSHA512);
    EXPECT_EQ(v3.PrivProtocol, Snmp::TSnmpPrivProtocol::privDES);
    EXPECT_EQ(v3.AuthPassword, "Geheim-Auth");
    EXPECT_EQ(v3.PrivPassword, "Geheim-Priv");
    // The comparison is with settings whose timeout, retries and repetitions were never set, so
    // TSnmpSettings' defaults must equal TAppOptions::Defaults.
    EXPECT_EQ(ConnectionSettings(v3, TAppOptions::Defaults()), settings) << "and back";
}
