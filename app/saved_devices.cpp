#include "app/saved_devices.h"

#include "app/connection_keys.h"
#include "app/ini_file.h"
#include "app/secure_store.h"
#include "util/text_util.h"

#include <algorithm>
#include <optional>

namespace App {

namespace {

namespace Keys = ConnectionKeys;
constexpr const char* kSection = "Devices";
constexpr const char* kAllKeys[] = {Keys::Host, Keys::Port, Keys::Version, Keys::Community, Keys::User, Keys::Context,
                                    Keys::AuthProtocol, Keys::PrivProtocol, Keys::AuthPassword, Keys::PrivPassword};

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
    device.Host = AIni.ReadString(kSection, Key(Keys::Host, ANumber), "");
    if (device.Host.empty())
        return std::nullopt;
    const auto port = ReadNumber(AIni, Key(Keys::Port, ANumber), device.Port, 1, 65535);
    const auto version = ReadNumber(AIni, Key(Keys::Version, ANumber), static_cast<int32_t>(device.Version), 0,
                                    static_cast<int32_t>(Snmp::TSnmpVersion::snmpV3));
    const auto auth = ReadNumber(AIni, Key(Keys::AuthProtocol, ANumber), static_cast<int32_t>(device.AuthProtocol), 0,
                                 static_cast<int32_t>(Snmp::TSnmpAuthProtocol::authSHA512));
    const auto priv = ReadNumber(AIni, Key(Keys::PrivProtocol, ANumber), static_cast<int32_t>(device.PrivProtocol), 0,
                                 static_cast<int32_t>(Snmp::TSnmpPrivProtocol::privAES256C));
    if (!port || !version || !auth || !priv)
        return std::nullopt;
    device.Port = *port;
    device.Version = static_cast<Snmp::TSnmpVersion>(*version);
    device.AuthProtocol = static_cast<Snmp::TSnmpAuthProtocol>(*auth);
    device.PrivProtocol = static_cast<Snmp::TSnmpPrivProtocol>(*priv);
    device.Community = AIni.ReadString(kSection, Key(Keys::Community, ANumber), device.Community);
    device.User = AIni.ReadString(kSection, Key(Keys::User, ANumber), "");
    device.Context = AIni.ReadString(kSection, Key(Keys::Context, ANumber), "");
    if (AWithPasswords) {
        device.AuthPassword = UnprotectString(AIni.ReadString(kSection, Key(Keys::AuthPassword, ANumber), ""));
        device.PrivPassword = UnprotectString(AIni.ReadString(kSection, Key(Keys::PrivPassword, ANumber), ""));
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
        AIni.WriteString(kSection, Key(Keys::Host, number), device.Host);
        AIni.WriteInteger(kSection, Key(Keys::Port, number), device.Port);
        AIni.WriteInteger(kSection, Key(Keys::Version, number), static_cast<int32_t>(device.Version));
        AIni.WriteString(kSection, Key(Keys::Community, number), device.Community);
        AIni.WriteString(kSection, Key(Keys::User, number), device.User);
        AIni.WriteString(kSection, Key(Keys::Context, number), device.Context);
        AIni.WriteInteger(kSection, Key(Keys::AuthProtocol, number), static_cast<int32_t>(device.AuthProtocol));
        AIni.WriteInteger(kSection, Key(Keys::PrivProtocol, number), static_cast<int32_t>(device.PrivProtocol));
        if (ASavePasswords) {
            AIni.WriteString(kSection, Key(Keys::AuthPassword, number), ProtectString(device.AuthPassword));
            AIni.WriteString(kSection, Key(Keys::PrivPassword, number), ProtectString(device.PrivPassword));
        } else {
            AIni.DeleteKey(kSection, Key(Keys::AuthPassword, number));
            AIni.DeleteKey(kSection, Key(Keys::PrivPassword, number));
        }
    }
    for (size_t number = FItems.size() + 1; number <= MaxCount; ++number)
        for (const char* name : kAllKeys)
            AIni.DeleteKey(kSection, Key(name, number));
}

} // namespace App
