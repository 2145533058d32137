#include "app/saved_devices.h"

#include "app/ini_file.h"
#include "util/text_util.h"

#include <algorithm>
#include <string>

namespace App {

namespace {

TDeviceKeys EntryKeys(size_t ANumber)
{
    return {"Devices", "Devices", std::to_string(ANumber)};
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
    for (size_t number = 1; number <= MaxCount; ++number) {
        TSavedDevice device;
        if (ReadDevice(AIni, EntryKeys(number), AWithPasswords, device) && !device.Host.empty())
            FItems.push_back(std::move(device));
    }
}

void TSavedDevices::Save(TIniFile& AIni, bool ASavePasswords) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        WriteDevice(AIni, EntryKeys(i + 1), FItems[i], ASavePasswords);
    for (size_t number = FItems.size() + 1; number <= MaxCount; ++number)
        DeleteDevice(AIni, EntryKeys(number));
}

} // namespace App
