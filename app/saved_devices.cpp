#include "app/saved_devices.h"

#include "app/ini_file.h"
#include "app/secure_store.h"
#include "util/text_util.h"

#include <algorithm>
#include <optional>

namespace App {

namespace {

constexpr const char* kSection = "Devices";

constexpr const char* kHost = "Host";
constexpr const char* kPort = "Port";
constexpr const char* kVersion = "Version";
constexpr const char* kCommunity = "Community";
constexpr const char* kUser = "User";
constexpr const char* kContext = "Context";
constexpr const char* kAuthProtocol = "AuthProtocol";
constexpr const char* kPrivProtocol = "PrivProtocol";
constexpr const char* kAuthPassword = "AuthPassword";
constexpr const char* kPrivPassword = "PrivPassword";
constexpr const char* kAllKeys[] = {kHost, kPort, kVersion, kCommunity, kUser, kContext,
                                    kAuthProtocol, kPrivProtocol, kAuthPassword, kPrivPassword};

std::string Key(const char* AName, size_t ANumber)
{
    return AName + std::to_string(ANumber);
}

// The number under the key: ADefault when the key is missing or empty, nothing when the value
// is not a whole number from AMin to AMax.
std::optional<int32_t> ReadNumber(const TIniFile& AIni, const std::string& AKey, int32_t ADefault, int32_t AMin,
                                  int32_t AMax)
{
    if (AIni.ReadString(kSection, AKey, "").empty())
        return ADefault;
    const int32_t value = AIni.ReadInteger(kSection, AKey, AMin - 1);
    if (value < AMin || value > AMax)
        return std::nullopt;
    return value;
}

std::optional<TSavedDevice> ReadEntry(const TIniFile& AIni, size_t ANumber, bool AWithPasswords)
{
    TSavedDevice device;
    device.Host = AIni.ReadString(kSection, Key(kHost, ANumber), "");
    if (device.Host.empty())
        return std::nullopt;
    const auto port = ReadNumber(AIni, Key(kPort, ANumber), device.Port, 1, 65535);
    const auto version = ReadNumber(AIni, Key(kVersion, ANumber), static_cast<int32_t>(device.Version), 0,
                                    static_cast<int32_t>(Snmp::TSnmpVersion::snmpV3));
    const auto auth = ReadNumber(AIni, Key(kAuthProtocol, ANumber), static_cast<int32_t>(device.AuthProtocol), 0,
                                 static_cast<int32_t>(Snmp::TSnmpAuthProtocol::authSHA512));
    const auto priv = ReadNumber(AIni, Key(kPrivProtocol, ANumber), static_cast<int32_t>(device.PrivProtocol), 0,
                                 static_cast<int32_t>(Snmp::TSnmpPrivProtocol::privAES256C));
    if (!port || !version || !auth || !priv)
        return std::nullopt;
    device.Port = *port;
    device.Version = static_cast<Snmp::TSnmpVersion>(*version);
    device.AuthProtocol = static_cast<Snmp::TSnmpAuthProtocol>(*auth);
    device.PrivProtocol = static_cast<Snmp::TSnmpPrivProtocol>(*priv);
    device.Community = AIni.ReadString(kSection, Key(kCommunity, ANumber), device.Community);
    device.User = AIni.ReadString(kSection, Key(kUser, ANumber), "");
    device.Context = AIni.ReadString(kSection, Key(kContext, ANumber), "");
    if (AWithPasswords) {
        device.AuthPassword = UnprotectString(AIni.ReadString(kSection, Key(kAuthPassword, ANumber), ""));
        device.PrivPassword = UnprotectString(AIni.ReadString(kSection, Key(kPrivPassword, ANumber), ""));
    }
    return device;
}

} // namespace

void TSavedDevices::Remember(const TSavedDevice& ADevice)
{
    std::erase_if(FItems, [&](const TSavedDevice& AOld) {
        return AOld.Port == ADevice.Port && Util::SameTextAscii(AOld.Host, ADevice.Host);
    });
    FItems.insert(FItems.begin(), ADevice);
    if (FItems.size() > MaxCount)
        FItems.resize(MaxCount);
}

void TSavedDevices::Load(const TIniFile& AIni, bool AWithPasswords)
{
    FItems.clear();
    for (size_t number = 1; number <= MaxCount; ++number)
        if (std::optional<TSavedDevice> device = ReadEntry(AIni, number, AWithPasswords))
            FItems.push_back(std::move(*device));
}

void TSavedDevices::Save(TIniFile& AIni, bool ASavePasswords) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const TSavedDevice& device = FItems[i];
        const size_t number = i + 1;
        AIni.WriteString(kSection, Key(kHost, number), device.Host);
        AIni.WriteInteger(kSection, Key(kPort, number), device.Port);
        AIni.WriteInteger(kSection, Key(kVersion, number), static_cast<int32_t>(device.Version));
        AIni.WriteString(kSection, Key(kCommunity, number), device.Community);
        AIni.WriteString(kSection, Key(kUser, number), device.User);
        AIni.WriteString(kSection, Key(kContext, number), device.Context);
        AIni.WriteInteger(kSection, Key(kAuthProtocol, number), static_cast<int32_t>(device.AuthProtocol));
        AIni.WriteInteger(kSection, Key(kPrivProtocol, number), static_cast<int32_t>(device.PrivProtocol));
        if (ASavePasswords) {
            AIni.WriteString(kSection, Key(kAuthPassword, number), ProtectString(device.AuthPassword));
            AIni.WriteString(kSection, Key(kPrivPassword, number), ProtectString(device.PrivPassword));
        } else {
            AIni.DeleteKey(kSection, Key(kAuthPassword, number));
            AIni.DeleteKey(kSection, Key(kPrivPassword, number));
        }
    }
    for (size_t number = FItems.size() + 1; number <= MaxCount; ++number)
        for (const char* name : kAllKeys)
            AIni.DeleteKey(kSection, Key(name, number));
}

} // namespace App
