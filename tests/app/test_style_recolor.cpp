/*
 * Checks the accent recolouring helpers on single colours, on whole images and on a parsed style
 * tree with a depth limit. Each test builds inputs in HSL through the two local helpers and runs
 * one recolour call. It then reads the result back as HSL and compares it against the target hue
 * within small tolerances. The cases pin the accent window from both sides: hue 0.5 and 0.69 count
 * while 0.70 and 0.45 do not, and saturation 0.32 counts while 0.25 does not.
 */
#include "app/theme/dark_style.h"
#include "app/theme/style_recolor.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace App;

namespace {

// Builds a packed ARGB colour from HSL fractions; alpha is passed as 0 to 255 and scaled to Qt's 0
// to 1 range, so 0xC0 becomes about 0.753.
TAlphaColor FromHsl(float AHue, float ASaturation, float ALightness, int AAlpha = 255)
{
    return QColor::fromHslF(AHue, ASaturation, ALightness, static_cast<float>(AAlpha) / 255).rgba();
}

// Returns the hue as a fraction; Qt gives -1 for achromatic colours, so the tests only call this
// on saturated pixels.
float HueOf(TAlphaColor AColor)
{
    return QColor::fromRgba(AColor).hslHueF();
}

} // namespace

TEST(Recolor, MovesOnlyBlueAccents)
{
    // Accent is what IsBlueAccent must report, Changed is whether RecolorAccent must alter the
    // colour; they differ only for the fully transparent blue, which counts as an accent but must
    // keep its exact bits.
    struct Case { const char* What; TAlphaColor Color; float Target; bool Accent; bool Changed; };
    // 0xFF33CCCC has red 0x33 and green equal to blue at 0xCC, so its hue is exactly 180 degrees,
    // 0.5, the lower edge of the accepted window.
    const Case cases[] = {
        {"hue 0.60 to green", FromHsl(0.60f, 0.8f, 0.5f), GreenHue, true, true},
        {"hue 0.60 to orange", FromHsl(0.60f, 0.8f, 0.5f), OrangeHue, true, true},
        {"half transparent blue", FromHsl(0.60f, 0.8f, 0.4f, 0xC0), GreenHue, true, true},
        {"hue exactly 0.5", 0xFF33CCCC, GreenHue, true, true},
        {"hue 0.69", FromHsl(0.69f, 0.8f, 0.5f), GreenHue, true, true},
        {"saturation 0.32", FromHsl(0.60f, 0.32f, 0.5f), GreenHue, true, true},
        {"saturation 0.25", FromHsl(0.60f, 0.25f, 0.5f), GreenHue, false, false},
        {"hue 0.70", FromHsl(0.70f, 0.8f, 0.5f), GreenHue, false, false},
        {"hue 0.45", FromHsl(0.45f, 0.8f, 0.5f), GreenHue, false, false},
        {"red", 0xFFE03030, GreenHue, false, false},
        {"alpha 0", 0x003A96DD, GreenHue, true, false},
        {"black", 0xFF000000, GreenHue, false, false},
        {"white", 0xFFFFFFFF, OrangeHue, false, false},
        {"grey text", 0xFFE0E0E0, OrangeHue, false, false},
        {"dark background", 0xFF1E1E1E, GreenHue, false, false},
    };
    for (const Case& c : cases) {
        // RecolorAccent runs for every case, so an unchanged result is compared bit for bit with
        // the input, not just within an HSL tolerance.
        const TAlphaColor result = RecolorAccent(c.Color, c.Target);
        EXPECT_EQ(IsBlueAccent(c.Color), c.Accent) << c.What;
        if (!c.Changed) {
            EXPECT_EQ(result, c.Color) << c.What;
            continue;
        }
        const QColor before = QColor::fromRgba(c.Color);
        const QColor after = QColor::fromRgba(result);
        EXPECT_NEAR(after.hslHueF(), c.Target, 0.006) << c.What;
        // Saturation may drift by 0.02 while hue and lightness are held to 0.006; only the hue is
        // meant to move.
        EXPECT_NEAR(after.hslSaturationF(), before.hslSaturationF(), 0.02) << c.What;
        EXPECT_NEAR(after.lightnessF(), before.lightnessF(), 0.006) << c.What;
        // Alpha must survive exactly, as the half-transparent case with 0xC0 requires.
        EXPECT_EQ(after.alpha(), before.alpha()) << c.What;
    }
}

// Pixel 0 is an opaque accent, 1 a grey, 2 the fully transparent accent and 3 an accent at alpha
// 0x40; only 0 and 3 may change hue, and 3 must keep its alpha.
TEST(Recolor, BitmapPixelsWithAlphaOnly)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    const TAlphaColor blue = FromHsl(0.58f, 0.7f, 0.55f);
    image.setPixel(0, 0, blue);
    image.setPixel(1, 0, 0xFF808080);
    image.setPixel(2, 0, 0x003A96DD);
    image.setPixel(3, 0, FromHsl(0.58f, 0.7f, 0.55f, 0x40));
    RecolorBitmap(image, OrangeHue);
    EXPECT_NEAR(HueOf(image.pixel(0, 0)), OrangeHue, 0.006);
    EXPECT_EQ(image.pixel(1, 0), 0xFF808080u);
    EXPECT_EQ(image.pixel(2, 0), 0x003A96DDu);
    EXPECT_NEAR(HueOf(image.pixel(3, 0)), OrangeHue, 0.006);
    EXPECT_EQ(qAlpha(image.pixel(3, 0)), 0x40);

    // Format_RGB32 has no alpha channel, and an accent stored in it must still be recoloured.
    QImage opaque(1, 1, QImage::Format_RGB32);
    opaque.setPixel(0, 0, blue);
    RecolorBitmap(opaque, GreenHue);
    EXPECT_NEAR(HueOf(opaque.pixel(0, 0)), GreenHue, 0.006);

    // A null image must pass through without error and stay null.
    QImage empty;
    RecolorBitmap(empty, GreenHue);
    EXPECT_TRUE(empty.isNull());
}

TEST(Recolor, NestingDeeperThanThreeLevelsStaysBlue)
{
    const TAlphaColor blue = 0xFF3A96DD;
    // Level n holds a colour and the object of level n + 1.
    TStylePersistent nested{QStringLiteral("L5"), {{QStringLiteral("c"), TStyleColor{blue}}}};
    // Builds L5 first and wraps it four times, from the inside out, so L1 is outermost; each level
    // holds colour c, and every level but L5 also holds the next level as n.
    for (int level = 4; level >= 1; --level)
        nested = TStylePersistent{QStringLiteral("L%1").arg(level),
                                  {{QStringLiteral("c"), TStyleColor{blue}}, {QStringLiteral("n"), nested}}};
    // The grandchild carries the same chain, so the test can show that depth is counted from each
    // style object and not from the tree root.
    TStyleObject grandchild{QStringLiteral("G"), {{QStringLiteral("c"), TStyleColor{blue}}, {QStringLiteral("n"), nested}}, {}};
    // The root has no selector, holds the chain plus a points collection, and has one child C with
    // no properties whose only child is the grandchild.
    TStyleObject root{{},
                      {{QStringLiteral("c"), TStyleColor{blue}},
                       {QStringLiteral("n"), nested},
                       {QStringLiteral("points"),
                        TStyleCollection{{QStringLiteral("P"), {{QStringLiteral("c"), TStyleColor{blue}}}}}}},
                      {TStyleObject{QStringLiteral("C"), {}, {grandchild}}}};
    RecolorStyleTree(root, GreenHue);

    // Colours by level below a style object: 0 is the object's own property.
    const auto levels = [](const TStyleObject& AObject) {
        // Every object built above keeps c at index 0 and n at index 1, so fixed indices walk the
        // chain; six colours come out, the object's own and those of L1 to L5.
        std::vector<TAlphaColor> colors{std::get<TStyleColor>(AObject.Properties[0].Value).Argb};
        const TStylePersistent* at = &std::get<TStylePersistent>(AObject.Properties[1].Value);
        for (;;) {
            colors.push_back(std::get<TStyleColor>(at->Properties[0].Value).Argb);
            // L5 has only c, which ends the walk.
            if (at->Properties.size() < 2)
                return colors;
            at = &std::get<TStylePersistent>(at->Properties[1].Value);
        }
    };
    // Checks both the root and the grandchild two children down, so nesting of style objects must
    // not use up the property depth.
    for (const TStyleObject* object : {&root, &root.Children[0].Children[0]}) {
        const std::vector<TAlphaColor> colors = levels(*object);
        ASSERT_EQ(colors.size(), 6u);
        for (size_t level = 0; level < colors.size(); ++level) {
            // Levels 0 to 3, the object's own colour and L1 to L3, must be recoloured; L4 and L5
            // must keep the original blue.
            if (level <= 3)
                EXPECT_NEAR(HueOf(colors[level]), GreenHue, 0.006) << "level " << level;
            else
                EXPECT_EQ(colors[level], blue) << "level " << level;
        }
    }
    // The collection item sits one level below the root's properties, at level 1, so its colour is
    // still recoloured.
    const auto& points = std::get<TStyleCollection>(root.Properties[2].Value);
    EXPECT_NEAR(HueOf(std::get<TStyleColor>(points[0].Properties[0].Value).Argb), GreenHue, 0.006);

    TStyleCollection deep{{QStringLiteral("P"), {{QStringLiteral("c"), TStyleColor{blue}}}}};
    std::vector<TStyleProperty> atLevel3{{QStringLiteral("points"), deep}};
    // Starting at depth 3 puts the collection's item at 4, past the limit, so its colour must stay
    // blue.
    RecolorProperties(atLevel3, 3, GreenHue);
    EXPECT_EQ(std::get<TStyleColor>(std::get<TStyleCollection>(atLevel3[0].Value)[0].Properties[0].Value).Argb, blue)
        << "collection items count one level deeper";
}
