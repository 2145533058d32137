/*
 * Maps the four skins to their stored short names and dialog captions through two tables indexed
 * by the TAppSkin ordinal, and maps a stored name back to a skin.
 */
#include "app/app_skin.h"

#include "util/text_util.h"

namespace App {

namespace {

constexpr std::array<const char*, 4> SkinNames = {"Hell", "Dunkel", "Dunkel-Blau", "Dunkel-Orange"};
// The dash is an en dash with a blank on each side.
constexpr std::array<const char*, 4> SkinCaptions = {
    "Hell (System)", "Dunkel \u2013 grüne Akzente", "Dunkel \u2013 blaue Akzente", "Dunkel \u2013 orange Akzente"};

} // namespace

const char* SkinName(TAppSkin ASkin)
{
    // at() throws std::out_of_range for an ordinal past the four table entries.
    return SkinNames.at(static_cast<size_t>(ASkin));
}

const char* SkinCaption(TAppSkin ASkin)
{
    return SkinCaptions.at(static_cast<size_t>(ASkin));
}

TAppSkin SkinFromName(std::string_view AName)
{
    // Trimmed first, so " dunkel " matches skDark.
    const std::string_view name = Util::TrimBlanks(AName);
    for (const TAppSkin skin : AllSkins)
        if (Util::SameTextAscii(name, SkinName(skin)))
            return skin;
    return TAppSkin::skLight;
}

} // namespace App
