#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace App {

// The program's four looks. Ordinals are what the skin menu's tags and the settings dialog's
// selector index hold.
// Colours are 32-bit ARGB values, AARRGGBB.
using TAlphaColor = uint32_t;

enum class TAppSkin : uint8_t { skLight, skDark, skDarkBlue, skDarkOrange };

inline constexpr std::array<TAppSkin, 4> AllSkins = {TAppSkin::skLight, TAppSkin::skDark,
                                                      TAppSkin::skDarkBlue, TAppSkin::skDarkOrange};

// Short name stored in the settings file.
const char* SkinName(TAppSkin ASkin);
// Name shown in dialogs and in the information text (UTF-8).
const char* SkinCaption(TAppSkin ASkin);
// The skin whose short name equals the trimmed text, letter case ignored; skLight when none does.
TAppSkin SkinFromName(std::string_view AName);

} // namespace App
