/*
 * Keeps the profiles of the host drop-down as an ordered vector of names and devices, unique both
 * by device (host with A-Z case ignored, port, version) and by name. Remember, Rename and Remove
 * edit the list in memory. Load and Save move it to and from numbered keys of "Devices", using
 * ReadDevice and WriteDevice with the number as key suffix. Merged reconciles one window's list
 * with the file's through a three-way comparison. Load, Remember and Merged name profiles through
 * FreeName, which keeps names unique.
 */
#include "app/saved_devices.h"

#include "app/ini_file.h"
#include "util/text_util.h"

#include <algorithm>
#include <string>

namespace App {

namespace {

constexpr const char* kDevices = "Devices";
constexpr const char* kName = "Name";

constexpr size_t kOldMaxCount = 20;

TDeviceKeys EntryKeys(size_t ANumber)
{
    // General and SNMPv3 values of an entry share the one section "Devices" and differ only by key
    // name, so entry 3 uses Host3, Community3, User3, AuthProtocol3 and so on.
    return {kDevices, kDevices, std::to_string(ANumber)};
}

// Entries are numbered from 1; one exists while its host or its name does. Gaps are read over
// among the first twenty (a file edited by hand, or by older versions, which kept at most
// twenty); beyond them the numbers go on without gaps.
bool EntryExists(const TIniFile& AIni, size_t ANumber)
{
    // Comparing against this sentinel default, rather than against an empty one, lets a key that
    // is present with an empty value still count as existing.
    constexpr std::string_view kAbsent = "\x01";
    const std::string suffix = std::to_string(ANumber);
    return AIni.ReadString(kDevices, "Host" + suffix, kAbsent) != kAbsent ||
           AIni.ReadString(kDevices, kName + suffix, kAbsent) != kAbsent;
}

// Community, user and passwords play no part, so two devices that differ only in credentials count
// as the same profile.
bool SameDevice(const TSavedDevice& A, const TSavedDevice& B)
{
    return A.Port == B.Port && A.Version == B.Version && Util::SameTextAscii(A.Host, B.Host);
}

const TDeviceProfile* FindDevice(const std::vector<TDeviceProfile>& AItems, const TSavedDevice& ADevice)
{
    const auto found = std::find_if(AItems.begin(), AItems.end(),
                                    [&](const TDeviceProfile& AProfile) { return SameDevice(AProfile.Device, ADevice); });
    return found != AItems.end() ? &*found : nullptr;
}

// A name fit for one line of the drop-down and of the settings file: control characters (a
// device's sysName may hold any) become blanks, blanks around it are dropped.
std::string CleanName(std::string_view AName)
{
    std::string name(Util::TrimBlanks(AName));
    // The cast to unsigned char means only bytes below 32 are replaced; UTF-8 bytes above 127 are
    // kept.
    std::replace_if(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }, ' ');
    return name;
}

} // namespace

std::string TSavedDevices::FreeName(const std::string& ABase, const TSavedDevice& ADevice) const
{
    const auto taken = [this](const std::string& AName) {
        return std::any_of(FItems.begin(), FItems.end(),
                           [&](const TDeviceProfile& AProfile) { return Util::SameTextAscii(AProfile.Name, AName); });
    };
    // Candidates are tried in order. For base "core" at port 161 they are "core", then "core (v"
    // plus the version's name and ")", then the same with ", Port 161" inside the brackets, then
    // "core (2)", "core (3)" and so on. The list is finite, so the numbered loop always ends.
    const std::string version = std::string("v") + Snmp::Versions.Name(ADevice.Version);
    for (const std::string& name : {ABase, ABase + " (" + version + ")",
                                    ABase + " (" + version + ", Port " + std::to_string(ADevice.Port) + ")"})
        if (!taken(name))
            return name;
    for (size_t number = 2;; ++number)
        if (std::string name = ABase + " (" + std::to_string(number) + ")"; !taken(name))
            return name;
}

void TSavedDevices::Remember(const TSavedDevice& ADevice, std::string_view ASysName)
{
    const auto same = std::find_if(FItems.begin(), FItems.end(),
                                   [&](const TDeviceProfile& AProfile) { return SameDevice(AProfile.Device, ADevice); });
    TDeviceProfile profile;
    // An existing profile keeps its name but takes ADevice's values. It is erased here and
    // inserted at the front, so each device still has only one profile.
    if (same != FItems.end()) {
        profile.Name = std::move(same->Name);
        FItems.erase(same);
    } else {
        // The cleaned sysName is preferred; when cleaning leaves it empty, the cleaned host is
        // used instead.
        const std::string sysName = CleanName(ASysName);
        profile.Name = FreeName(sysName.empty() ? CleanName(ADevice.Host) : sysName, ADevice);
    }
    profile.Device = ADevice;
    FItems.insert(FItems.begin(), std::move(profile));
}

TNameProblem TSavedDevices::Rename(std::string_view AName, std::string_view ANewName)
{
    std::string name = CleanName(ANewName);
    if (name.empty())
        return TNameProblem::Empty;
    // A single pass finds the profile to rename and rejects a name that another profile holds.
    // Renaming "core" to "CORE" matches the renamed profile first, so a change of case alone is
    // allowed. When AName matches no profile, None is returned and nothing changes.
    TDeviceProfile* renamed = nullptr;
    for (TDeviceProfile& profile : FItems) {
        if (Util::SameTextAscii(profile.Name, AName))
            renamed = &profile;
        else if (Util::SameTextAscii(profile.Name, name))
            return TNameProblem::Taken;
    }
    if (renamed != nullptr)
        renamed->Name = std::move(name);
    return TNameProblem::None;
}

void TSavedDevices::Remove(std::string_view AName)
{
    std::erase_if(FItems, [&](const TDeviceProfile& AProfile) { return Util::SameTextAscii(AProfile.Name, AName); });
}

TSavedDevices TSavedDevices::Merged(const TSavedDevices& ABase, const TSavedDevices& AMine, const TSavedDevices& ATheirs)
{
    std::vector<TDeviceProfile> kept;
    // A profile of this window that is absent from ABase, or differs from it, is kept as it is
    // here. One unchanged since ABase takes the file's current version instead, and is dropped
    // when the file no longer has it.
    for (const TDeviceProfile& mine : AMine.FItems) {
        const TDeviceProfile* base = FindDevice(ABase.FItems, mine.Device);
        const TDeviceProfile* theirs = FindDevice(ATheirs.FItems, mine.Device);
        if (base == nullptr || !(*base == mine))
            kept.push_back(mine);   // added or changed here
        else if (theirs != nullptr)
            kept.push_back(*theirs);   // as the file has it now; gone where deleted there
    }
    // A profile found only in the file is kept when it was added there or changed since ABase; one
    // still equal to ABase was deleted by this window and stays deleted.
    for (const TDeviceProfile& theirs : ATheirs.FItems) {
        if (FindDevice(AMine.FItems, theirs.Device) != nullptr)
            continue;
        const TDeviceProfile* base = FindDevice(ABase.FItems, theirs.Device);
        // Added there, or changed there after this window deleted it.
        if (base == nullptr || !(*base == theirs))
            kept.push_back(theirs);
    }
    TSavedDevices merged;
    // Names are made unique in merge order, so the window's own profiles come first and keep their
    // names, while a clashing profile from the file gets a variant.
    for (TDeviceProfile& profile : kept) {
        profile.Name = merged.FreeName(profile.Name, profile.Device);
        merged.FItems.push_back(std::move(profile));
    }
    return merged;
}

void TSavedDevices::Load(const TIniFile& AIni, bool AWithPasswords)
{
    FItems.clear();
    // Numbers 1 to 20 are always tried, so gaps among them are skipped. Beyond 20, the loop stops
    // at the first number that has neither a host nor a name.
    for (size_t number = 1; number <= kOldMaxCount || EntryExists(AIni, number); ++number) {
        TDeviceProfile profile;
        // The default host is empty, so an entry that has a name but no host is dropped here along
        // with damaged ones.
        if (!ReadDevice(AIni, EntryKeys(number), AWithPasswords, profile.Device) || profile.Device.Host.empty())
            continue;
        const std::string name = CleanName(AIni.ReadString(kDevices, kName + std::to_string(number), ""));
        profile.Name = FreeName(name.empty() ? CleanName(profile.Device.Host) : name, profile.Device);
        FItems.push_back(std::move(profile));
    }
}

void TSavedDevices::Save(TIniFile& AIni, bool ASavePasswords) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const TDeviceKeys keys = EntryKeys(i + 1);
        AIni.WriteString(kDevices, kName + keys.Suffix, FItems[i].Name);
        WriteDevice(AIni, keys, FItems[i].Device, ASavePasswords);
    }
    // Clears the keys left above the list: shrinking from 5 profiles to 3 deletes entries 4 and 5,
    // and every number up to 20 is cleared in any case.
    for (size_t number = FItems.size() + 1; number <= kOldMaxCount || EntryExists(AIni, number); ++number) {
        const TDeviceKeys keys = EntryKeys(number);
        AIni.DeleteKey(kDevices, kName + keys.Suffix);
        DeleteDevice(AIni, keys);
    }
}

} // namespace App
