#pragma once

#include "app/app_skin.h"
#include "app/theme/style_tree.h"

#include <optional>

namespace App {

// Hues that the blue accents of the dark style move to.
inline constexpr float GreenHue = 0.36f;
inline constexpr float OrangeHue = 0.078f;

// The dark style read afresh from the program resource DARKSTYLE, with its accents recoloured for
// ASkin (skDarkBlue keeps them blue). None when the resource is missing or unreadable.
std::optional<TStyleObject> LoadDarkStyle(TAppSkin ASkin);

} // namespace App
