#pragma once

#include "app/app_skin.h"

namespace App {

// The skin in force; skLight until ApplySkin makes another one current.
TAppSkin CurrentSkin();
bool IsDarkSkin();

// Makes the skin the whole application's look (QApplication must exist; UI thread only).
// The light skin is the Fusion style with its standard palette, the selection darkened for white
// text; a dark skin whose style cannot be loaded leaves the light look and skLight current,
// without any message.
void ApplySkin(TAppSkin ASkin);

// Colours the program paints itself, for the skin in force.
TAlphaColor AccentColor();
// Utilisation bars below the warning threshold, from it on, and from the alarm threshold on.
TAlphaColor UtilOkColor();
TAlphaColor UtilWarnColor();
TAlphaColor UtilAlarmColor();
TAlphaColor ChartBackColor();
TAlphaColor ChartGridColor();
TAlphaColor ChartFrameColor();
TAlphaColor ChartAxisTextColor();
TAlphaColor ChartTitleColor();
TAlphaColor ChartHintColor();
TAlphaColor ChartInColor();
TAlphaColor ChartOutColor();
TAlphaColor HeaderBackColor();
TAlphaColor HeaderTitleColor();
TAlphaColor SecondaryTextColor();
// Texts that report a failure, such as the error part of the status line.
TAlphaColor AlarmTextColor();

} // namespace App
