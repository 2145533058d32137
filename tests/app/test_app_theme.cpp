/*
 * Tests the dark style and skin switching against the running QApplication. The ForEachColor
 * overloads walk a style object tree through its properties, nested objects, collections and image
 * pixels, and report every colour with a flag for pixels. The tests use them to show that the blue
 * source style is neutral apart from blue accents and that the green and orange styles move
 * exactly those accents to their hue. Further tests cover ApplySkin's palette, style sheet and
 * widget style, the fallback when the style resource is gone, and the colour getters for each
 * skin.
 */
#include "app/theme/app_theme.h"
#include "app/theme/dark_style.h"
#include "app/theme/style_recolor.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace App;

namespace {

// Calls AVisit for every colour of the tree and for every pixel of its images.
void ForEachColor(const std::vector<TStyleProperty>& AProperties, const std::function<void(TAlphaColor, bool)>& AVisit);

// Picks the alternative the variant holds. A colour is reported with false, images and image lists
// go through pixels, and nested objects and collections recurse into the property-list overload.
// Any other alternative reports nothing.
void ForEachColor(const TStyleValue& AValue, const std::function<void(TAlphaColor, bool)>& AVisit)
{
    // Fully transparent pixels are left out, so they count neither as accents nor against the
    // neutral check.
    const auto pixels = [&](const QImage& AImage) {
        for (int y = 0; y < AImage.height(); ++y)
            for (int x = 0; x < AImage.width(); ++x)
                if (qAlpha(AImage.pixel(x, y)) > 0)
                    AVisit(AImage.pixel(x, y), true);
    };
    if (const auto* color = std::get_if<TStyleColor>(&AValue))
        AVisit(color->Argb, false);
    else if (const auto* bitmap = std::get_if<TStyleBitmap>(&AValue))
        pixels(bitmap->Image);
    else if (const auto* list = std::get_if<TStyleBitmapList>(&AValue))
        for (const TStyleBitmapItem& item : list->Items)
            pixels(item.Bitmap.Image);
    else if (const auto* nested = std::get_if<TStylePersistent>(&AValue))
        ForEachColor(nested->Properties, AVisit);
    else if (const auto* collection = std::get_if<TStyleCollection>(&AValue))
        for (const TStylePersistent& item : *collection)
            ForEachColor(item.Properties, AVisit);
}

void ForEachColor(const std::vector<TStyleProperty>& AProperties, const std::function<void(TAlphaColor, bool)>& AVisit)
{
    for (const TStyleProperty& property : AProperties)
        ForEachColor(property.Value, AVisit);
}

// Reports an object's own properties before those of its children, depth first.
void ForEachColor(const TStyleObject& AObject, const std::function<void(TAlphaColor, bool)>& AVisit)
{
    ForEachColor(AObject.Properties, AVisit);
    for (const TStyleObject& child : AObject.Children)
        ForEachColor(child, AVisit);
}

// hslHueF gives the hue as a fraction of the full circle, so the tolerances below are fractions
// too.
float HighlightHue()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight).hslHueF();
}

// Every test starts and ends in the light look.
class AppTheme : public ::testing::Test {
protected:
    void SetUp() override { ApplySkin(TAppSkin::skLight); }
    void TearDown() override { ApplySkin(TAppSkin::skLight); }
};

} // namespace

TEST_F(AppTheme, DarkStyleHasBlueAccentsAndNeutralRest)
{
    const std::optional<TStyleObject> blue = LoadDarkStyle(TAppSkin::skDarkBlue);
    ASSERT_TRUE(blue.has_value());
    // These count the blue accents found as plain colours and as image pixels; the other skins are
    // compared against the sum.
    int accentColors = 0;
    int accentPixels = 0;
    ForEachColor(*blue, [&](TAlphaColor AColor, bool APixel) {
        if (IsBlueAccent(AColor)) {
            ++(APixel ? accentPixels : accentColors);
            return;
        }
        // Anything saturated that is no blue accent would keep its hue in every skin.
        EXPECT_LE(QColor::fromRgba(AColor).hslSaturationF(), 0.3f) << std::hex << AColor;
    });
    // Lower bounds, so that the comparison below cannot pass on a style with next to no accents.
    EXPECT_GE(accentColors, 10);
    EXPECT_GE(accentPixels, 100);

    struct Case { TAppSkin Skin; float Hue; };
    // The green and orange styles must hold no blue accent. Every colour above saturation 0.3
    // counts as moved and must lie within 0.015 of the skin's hue.
    for (const Case c : {Case{TAppSkin::skDark, GreenHue}, Case{TAppSkin::skDarkOrange, OrangeHue}}) {
        const std::optional<TStyleObject> style = LoadDarkStyle(c.Skin);
        ASSERT_TRUE(style.has_value());
        int moved = 0;
        ForEachColor(*style, [&](TAlphaColor AColor, bool) {
            EXPECT_FALSE(IsBlueAccent(AColor)) << std::hex << AColor;
            const QColor color = QColor::fromRgba(AColor);
            if (color.hslSaturationF() <= 0.3f)
                return;
            ++moved;
            // Near-white blends at image edges carry too little colour for an exact 8-bit hue.
            const float chroma = std::max({color.redF(), color.greenF(), color.blueF()})
                                 - std::min({color.redF(), color.greenF(), color.blueF()});
            // Chroma is the largest channel minus the smallest. A pixel of 1.0, 0.95 and 0.9 has
            // 0.1, so it still counts as moved but its hue goes unchecked.
            if (chroma >= 0.15f) {
                EXPECT_NEAR(color.hslHueF(), c.Hue, 0.015) << std::hex << AColor;
            }
        });
        // Equal counts show that as many saturated colours remain as there were blue accents, so
        // the recolouring added none and lost none.
        EXPECT_EQ(moved, accentColors + accentPixels);
    }
}

TEST_F(AppTheme, ApplySkinSwitchesTheWholeLook)
{
    EXPECT_EQ(CurrentSkin(), TAppSkin::skLight);
    EXPECT_FALSE(IsDarkSkin());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    // The light look is Fusion with no style sheet and Fusion's own window colour.
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    const QPalette standard = QApplication::style()->standardPalette();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), standard.color(QPalette::Window));
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightnessF(), 0.8f);

    struct Case { TAppSkin Skin; float Hue; };
    // The blue skin's hue is given as 0.59; the other skins use the shared GreenHue and OrangeHue
    // constants.
    const Case cases[] = {{TAppSkin::skDark, GreenHue}, {TAppSkin::skDarkBlue, 0.59f}, {TAppSkin::skDarkOrange, OrangeHue}};
    for (const Case& c : cases) {
        ApplySkin(c.Skin);
        EXPECT_EQ(CurrentSkin(), c.Skin);
        EXPECT_TRUE(IsDarkSkin());
        EXPECT_FALSE(qApp->styleSheet().isEmpty());
        EXPECT_LT(QApplication::palette().color(QPalette::Window).lightnessF(), 0.25f);
        EXPECT_GT(QApplication::palette().color(QPalette::Text).lightnessF(), 0.75f);
        EXPECT_NEAR(HighlightHue(), c.Hue, 0.01) << SkinName(c.Skin);
    }
    ApplySkin(TAppSkin::skLight);
    EXPECT_EQ(CurrentSkin(), TAppSkin::skLight);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), standard.color(QPalette::Window));
    // Fusion's blue, darkened for white text.
    EXPECT_NEAR(HighlightHue(), standard.color(QPalette::Highlight).hslHueF(), 0.02);
    EXPECT_LT(QApplication::palette().color(QPalette::Highlight).lightnessF(),
              standard.color(QPalette::Highlight).lightnessF());
}

TEST_F(AppTheme, SwitchingBetweenDarkSkinsReloadsTheStyle)
{
    // Going dark, orange, blue, then dark checks that each load takes the hue of the skin asked
    // for, not a hue left over from the skin before.
    ApplySkin(TAppSkin::skDark);
    ApplySkin(TAppSkin::skDarkOrange);
    EXPECT_NEAR(HighlightHue(), OrangeHue, 0.01);
    ApplySkin(TAppSkin::skDarkBlue);
    EXPECT_NEAR(HighlightHue(), 0.59f, 0.01);
    ApplySkin(TAppSkin::skDark);
    EXPECT_NEAR(HighlightHue(), GreenHue, 0.01);
    // No blue is left over in the style sheet's colours either.
    const QString sheet = qApp->styleSheet();
    EXPECT_FALSE(sheet.contains(QStringLiteral("#3a96dd")));
    // QColor::name gives the lower-case #rrggbb form, the same spelling as the blue checked for
    // above.
    EXPECT_TRUE(sheet.contains(QColor::fromRgba(RecolorAccent(0xFF3A96DD, GreenHue)).name()));
}

TEST_F(AppTheme, MissingStyleLeavesTheLightLookSilently)
{
    ApplySkin(TAppSkin::skDarkBlue);
    ASSERT_EQ(CurrentSkin(), TAppSkin::skDarkBlue);
    // Unregistering the built-in resource makes the style unreadable, so LoadDarkStyle gives
    // nothing and ApplySkin falls back to the light look with the light accent.
    Q_CLEANUP_RESOURCE(DARKSTYLE);
    EXPECT_FALSE(LoadDarkStyle(TAppSkin::skDark).has_value());
    ApplySkin(TAppSkin::skDark);
    EXPECT_EQ(CurrentSkin(), TAppSkin::skLight);
    EXPECT_FALSE(IsDarkSkin());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QApplication::style()->standardPalette().color(QPalette::Window));
    EXPECT_EQ(AccentColor(), 0xFF0078D7u);
    // The resource is registered again before the test ends, because later tests load the dark
    // styles.
    Q_INIT_RESOURCE(DARKSTYLE);
    ApplySkin(TAppSkin::skDark);
    EXPECT_EQ(CurrentSkin(), TAppSkin::skDark);
}

TEST_F(AppTheme, ColoursFollowTheSkinInForce)
{
    // The table fixes each getter per skin. The getters take no skin, so they must answer for the
    // one ApplySkin put in force. Dark and dark blue swap the chart's in and out colours.
    struct Case {
        TAppSkin Skin;
        TAlphaColor Accent, UtilOk, ChartBack, ChartGrid, ChartFrame, ChartAxisText, ChartTitle, ChartHint, ChartIn,
            ChartOut, HeaderBack, HeaderTitle, SecondaryText;
    };
    const Case cases[] = {
        {TAppSkin::skLight, 0xFF0078D7, 0xFF2E9E44, 0xFFFFFFFF, 0xFFE4E4E4, 0xFFB0B0B0, 0xFF606060, 0xFF202020,
         0xFF808080, 0xFF2E9E44, 0xFF2F6FD0, 0xFFF4F4F4, 0xFF202020, 0xFF707070},
        {TAppSkin::skDark, 0xFF3FB950, 0xFF3FB950, 0xFF1E1E1E, 0xFF333333, 0xFF4A4A4A, 0xFFA8A8A8, 0xFFEDEDED,
         0xFF8A8A8A, 0xFF3FB950, 0xFF58A6FF, 0xFF262626, 0xFFEDEDED, 0xFF9A9A9A},
        {TAppSkin::skDarkBlue, 0xFF3A96DD, 0xFF3FB950, 0xFF1E1E1E, 0xFF333333, 0xFF4A4A4A, 0xFFA8A8A8, 0xFFEDEDED,
         0xFF8A8A8A, 0xFF58A6FF, 0xFF3FB950, 0xFF262626, 0xFFEDEDED, 0xFF9A9A9A},
        {TAppSkin::skDarkOrange, 0xFFE8730C, 0xFF3FB950, 0xFF1E1E1E, 0xFF333333, 0xFF4A4A4A, 0xFFA8A8A8, 0xFFEDEDED,
         0xFF8A8A8A, 0xFFF0883E, 0xFF58A6FF, 0xFF262626, 0xFFEDEDED, 0xFF9A9A9A},
    };
    for (const Case& c : cases) {
        ApplySkin(c.Skin);
        // ASSERT stops here if the skin fell back, as it does with a missing resource, because
        // every getter would then answer for the light skin.
        ASSERT_EQ(CurrentSkin(), c.Skin);
        EXPECT_EQ(AccentColor(), c.Accent) << SkinName(c.Skin);
        EXPECT_EQ(UtilOkColor(), c.UtilOk) << SkinName(c.Skin);
        EXPECT_EQ(ChartBackColor(), c.ChartBack) << SkinName(c.Skin);
        EXPECT_EQ(ChartGridColor(), c.ChartGrid) << SkinName(c.Skin);
        EXPECT_EQ(ChartFrameColor(), c.ChartFrame) << SkinName(c.Skin);
        EXPECT_EQ(ChartAxisTextColor(), c.ChartAxisText) << SkinName(c.Skin);
        EXPECT_EQ(ChartTitleColor(), c.ChartTitle) << SkinName(c.Skin);
        EXPECT_EQ(ChartHintColor(), c.ChartHint) << SkinName(c.Skin);
        EXPECT_EQ(ChartInColor(), c.ChartIn) << SkinName(c.Skin);
        EXPECT_EQ(ChartOutColor(), c.ChartOut) << SkinName(c.Skin);
        EXPECT_EQ(HeaderBackColor(), c.HeaderBack) << SkinName(c.Skin);
        EXPECT_EQ(HeaderTitleColor(), c.HeaderTitle) << SkinName(c.Skin);
        EXPECT_EQ(SecondaryTextColor(), c.SecondaryText) << SkinName(c.Skin);
    }
}
