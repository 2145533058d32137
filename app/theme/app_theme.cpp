/*
 * Keeps the application's look and the colours the program paints itself in step with one current
 * skin. ApplySkin first builds a dark look on the side (palette, style sheet and a temporary
 * folder of recoloured images), and only then resets the style sheet, style and palette and
 * records the skin. A dark look that fails to build falls back to the light one. GStyleImages
 * holds the image folder for as long as the style sheet names its files. The colour getters read
 * the row of SkinColors for GCurrentSkin, so they follow the last ApplySkin call.
 */
#include "app/theme/app_theme.h"

#include "app/theme/dark_style.h"
#include "app/theme/style_render.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>

namespace App {

namespace {

struct TSkinColors {
    TAlphaColor Accent;
    TAlphaColor UtilOk;
    TAlphaColor UtilWarn;
    TAlphaColor UtilAlarm;
    TAlphaColor ChartBack;
    TAlphaColor ChartGrid;
    TAlphaColor ChartFrame;
    TAlphaColor ChartAxisText;
    TAlphaColor ChartTitle;
    TAlphaColor ChartHint;
    TAlphaColor ChartIn;
    TAlphaColor ChartOut;
    TAlphaColor HeaderBack;
    TAlphaColor HeaderTitle;
    TAlphaColor SecondaryText;
    TAlphaColor AlarmText;
};

// Indexed by TAppSkin.
constexpr std::array<TSkinColors, 4> SkinColors = {{
    {0xFF0078D7, 0xFF2E9E44, 0xFFE0A000, 0xFFD03030, 0xFFFFFFFF, 0xFFE4E4E4, 0xFFB0B0B0, 0xFF606060, 0xFF202020,
     0xFF808080, 0xFF2E9E44, 0xFF2F6FD0, 0xFFF4F4F4, 0xFF202020, 0xFF707070, 0xFFC62828},
    {0xFF3FB950, 0xFF3FB950, 0xFFE0A000, 0xFFD03030, 0xFF1E1E1E, 0xFF333333, 0xFF4A4A4A, 0xFFA8A8A8, 0xFFEDEDED,
     0xFF8A8A8A, 0xFF3FB950, 0xFF58A6FF, 0xFF262626, 0xFFEDEDED, 0xFF9A9A9A, 0xFFFF6B6B},
    {0xFF3A96DD, 0xFF3FB950, 0xFFE0A000, 0xFFD03030, 0xFF1E1E1E, 0xFF333333, 0xFF4A4A4A, 0xFFA8A8A8, 0xFFEDEDED,
     0xFF8A8A8A, 0xFF58A6FF, 0xFF3FB950, 0xFF262626, 0xFFEDEDED, 0xFF9A9A9A, 0xFFFF6B6B},
    {0xFFE8730C, 0xFF3FB950, 0xFFE0A000, 0xFFD03030, 0xFF1E1E1E, 0xFF333333, 0xFF4A4A4A, 0xFFA8A8A8, 0xFFEDEDED,
     0xFF8A8A8A, 0xFFF0883E, 0xFF58A6FF, 0xFF262626, 0xFFEDEDED, 0xFF9A9A9A, 0xFFFF6B6B},
}};

// Starts light so that CurrentSkin and the colour getters answer before any ApplySkin; only
// ApplySkin sets it, to the skin that actually took effect.
TAppSkin GCurrentSkin = TAppSkin::skLight;
// The recoloured images of the dark look in force; its style sheet refers to them by path.
std::unique_ptr<QTemporaryDir> GStyleImages;

// A fully built dark look; owning the image folder keeps the files named by its style sheet on
// disk until ApplySkin moves the folder into GStyleImages.
struct TDarkLook {
    QPalette Palette;
    QString StyleSheet;
    std::unique_ptr<QTemporaryDir> Images;
};

std::optional<TDarkLook> PrepareDarkLook(TAppSkin ASkin)
{
    // Parsing, rendering and saving images throw std::runtime_error; catching std::exception turns
    // any such failure into no look, and ApplySkin then shows the light one.
    try {
        const std::optional<TStyleObject> style = LoadDarkStyle(ASkin);
        if (!style)
            return std::nullopt;
        auto images = std::make_unique<QTemporaryDir>();
        if (!images->isValid())
            return std::nullopt;
        // Images are written before the style sheet is built, since the sheet names them by this
        // folder's path; a failed write throws and the folder is dropped with the look.
        SaveStyleImages(*style, images->path());
        return TDarkLook{BuildPalette(*style), BuildStyleSheet(*style, images->path()), std::move(images)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Fusion's own palette with a darker selection: white on its blue reaches only 3.7:1, and on its
// grey for disabled selections 3.2:1, short of the 4.5:1 that text needs.
QPalette LightPalette()
{
    QPalette palette = QApplication::style()->standardPalette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, QColor(0x1F, 0x6F, 0xB2));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x6E, 0x6E, 0x6E));
    return palette;
}

const TSkinColors& Colors()
{
    // The cast relies on TAppSkin's values matching the order of the four rows of SkinColors.
    return SkinColors[static_cast<size_t>(GCurrentSkin)];
}

} // namespace

TAppSkin CurrentSkin()
{
    return GCurrentSkin;
}

bool IsDarkSkin()
{
    return GCurrentSkin != TAppSkin::skLight;
}

void ApplySkin(TAppSkin ASkin)
{
    std::optional<TDarkLook> dark;
    // The dark look is prepared before anything is changed, so a failure leaves nothing half
    // applied.
    if (ASkin != TAppSkin::skLight)
        dark = PrepareDarkLook(ASkin);
    // Clearing the sheet first keeps the old rules from acting on the new style; the new sheet
    // follows only after the palette is set.
    qApp->setStyleSheet(QString());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(dark ? dark->Palette : LightPalette());
    if (dark)
        qApp->setStyleSheet(dark->StyleSheet);
    // The previous folder is replaced only after the new sheet is in force, so no sheet in use
    // still names its files; the light skin keeps no folder.
    GStyleImages = dark ? std::move(dark->Images) : nullptr;
    // A dark skin that failed records skLight, matching the look actually shown.
    GCurrentSkin = dark ? ASkin : TAppSkin::skLight;
}

// Each getter reads the current skin's row on every call, so the value changes after ApplySkin.
TAlphaColor AccentColor() { return Colors().Accent; }
TAlphaColor UtilOkColor() { return Colors().UtilOk; }
TAlphaColor UtilWarnColor() { return Colors().UtilWarn; }
TAlphaColor UtilAlarmColor() { return Colors().UtilAlarm; }
TAlphaColor ChartBackColor() { return Colors().ChartBack; }
TAlphaColor ChartGridColor() { return Colors().ChartGrid; }
TAlphaColor ChartFrameColor() { return Colors().ChartFrame; }
TAlphaColor ChartAxisTextColor() { return Colors().ChartAxisText; }
TAlphaColor ChartTitleColor() { return Colors().ChartTitle; }
TAlphaColor ChartHintColor() { return Colors().ChartHint; }
TAlphaColor ChartInColor() { return Colors().ChartIn; }
TAlphaColor ChartOutColor() { return Colors().ChartOut; }
TAlphaColor HeaderBackColor() { return Colors().HeaderBack; }
TAlphaColor HeaderTitleColor() { return Colors().HeaderTitle; }
TAlphaColor SecondaryTextColor() { return Colors().SecondaryText; }
TAlphaColor AlarmTextColor() { return Colors().AlarmText; }

} // namespace App
