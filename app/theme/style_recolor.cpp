/*
 * Moves the blue accents of a style tree to another hue: each colour is converted to HSL, tested
 * on saturation and hue, and rebuilt as RGB with the target hue. RecolorAccent does this for one
 * ARGB value, and RecolorBitmap does it for every pixel of an image. RecolorProperties and
 * RecolorStyleTree walk properties, nested objects and child objects to reach the colours and
 * images, changing the tree in place.
 */
#include "app/theme/style_recolor.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace App {

namespace {

// Nesting limit counted from an object's own properties at level 0; RecolorStyleTree starts again
// at 0 for each child object.
constexpr int MaxDepth = 3;

struct THsl {
    float H = 0;
    float S = 0;
    float L = 0;
};

float Channel(TAlphaColor AColor, int AShift)
{
    return static_cast<float>((AColor >> AShift) & 0xFF) / 255.0f;
}

// Hue, saturation and lightness, each in 0..1; for pure blue 0xFF0000FF: max 1, min 0, L 0.5, S 1,
// and H (0-0)/1+4 = 4, divided by 6 gives 0.667.
THsl RgbToHsl(TAlphaColor AColor)
{
    const float r = Channel(AColor, 16);
    const float g = Channel(AColor, 8);
    const float b = Channel(AColor, 0);
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    THsl hsl;
    hsl.L = (max + min) / 2;
    // Grey has no hue: S and H stay 0, so IsBlueAccent never selects it.
    if (max == min)
        return hsl;
    const float d = max - min;
    hsl.S = hsl.L > 0.5f ? d / (2 - max - min) : d / (max + min);
    if (max == r)
        hsl.H = (g - b) / d + (g < b ? 6 : 0);
    else if (max == g)
        hsl.H = (b - r) / d + 2;
    else
        hsl.H = (r - g) / d + 4;
    hsl.H /= 6;
    return hsl;
}

float HueToChannel(float p, float q, float t)
{
    // Wraps the hue offsets of plus or minus 1/3 that HslToRgb passes back into 0..1.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0f / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3)
        return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

// The low 24 bits (RGB) of the colour.
TAlphaColor HslToRgb(const THsl& AHsl)
{
    float r = AHsl.L;
    float g = AHsl.L;
    float b = AHsl.L;
    if (AHsl.S > 0) {
        // With H 0.36, S 1 and L 0.5, q is 1 and p is 0, giving red 0 (t 0.693), green 1 (t 0.36)
        // and blue 0.16 (t 0.027), so pure blue becomes 0x00FF29 before its alpha is added back.
        const float q = AHsl.L < 0.5f ? AHsl.L * (1 + AHsl.S) : AHsl.L + AHsl.S - AHsl.L * AHsl.S;
        const float p = 2 * AHsl.L - q;
        r = HueToChannel(p, q, AHsl.H + 1.0f / 3);
        g = HueToChannel(p, q, AHsl.H);
        b = HueToChannel(p, q, AHsl.H - 1.0f / 3);
    }
    const auto byte = [](float AValue) {
        return static_cast<TAlphaColor>(std::lround(std::clamp(AValue, 0.0f, 1.0f) * 255));
    };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

} // namespace

bool IsBlueAccent(TAlphaColor AColor)
{
    const THsl hsl = RgbToHsl(AColor);
    return hsl.S > 0.3 && hsl.H >= 0.5 && hsl.H <= 0.695;
}

TAlphaColor RecolorAccent(TAlphaColor AColor, float ATargetHue)
{
    // Fully transparent pixels keep their bytes even when their RGB is blue.
    if ((AColor >> 24) == 0 || !IsBlueAccent(AColor))
        return AColor;
    THsl hsl = RgbToHsl(AColor);
    hsl.H = ATargetHue;
    return (AColor & 0xFF000000u) | HslToRgb(hsl);
}

void RecolorBitmap(QImage& ABitmap, float ATargetHue)
{
    if (ABitmap.isNull())
        return;
    // The loop reads pixels as 32-bit 0xAARRGGBB values, which holds only for ARGB32, so other
    // formats are converted first.
    if (ABitmap.format() != QImage::Format_ARGB32)
        ABitmap.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < ABitmap.height(); ++y) {
        auto* row = reinterpret_cast<TAlphaColor*>(ABitmap.scanLine(y));
        for (int x = 0; x < ABitmap.width(); ++x)
            row[x] = RecolorAccent(row[x], ATargetHue);
    }
}

void RecolorProperties(std::vector<TStyleProperty>& AProperties, int ADepth, float ATargetHue)
{
    // Levels 0 to 3 are recoloured; objects nested deeper keep their colours.
    if (ADepth > MaxDepth)
        return;
    for (TStyleProperty& property : AProperties) {
        // Texts and numbers match no branch and stay as they are.
        std::visit(
            [&](auto& AValue) {
                using T = std::decay_t<decltype(AValue)>;
                if constexpr (std::is_same_v<T, TStyleColor>) {
                    AValue.Argb = RecolorAccent(AValue.Argb, ATargetHue);
                } else if constexpr (std::is_same_v<T, TStyleBitmap>) {
                    RecolorBitmap(AValue.Image, ATargetHue);
                } else if constexpr (std::is_same_v<T, TStyleBitmapList>) {
                    for (TStyleBitmapItem& item : AValue.Items)
                        RecolorBitmap(item.Bitmap.Image, ATargetHue);
                } else if constexpr (std::is_same_v<T, TStyleCollection>) {
                    for (TStylePersistent& item : AValue)
                        RecolorProperties(item.Properties, ADepth + 1, ATargetHue);
                } else if constexpr (std::is_same_v<T, TStylePersistent>) {
                    RecolorProperties(AValue.Properties, ADepth + 1, ATargetHue);
                }
            },
            property.Value);
    }
}

void RecolorStyleTree(TStyleObject& AObject, float ATargetHue)
{
    RecolorProperties(AObject.Properties, 0, ATargetHue);
    for (TStyleObject& child : AObject.Children)
        RecolorStyleTree(child, ATargetHue);
}

} // namespace App
