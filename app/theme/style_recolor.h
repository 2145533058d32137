#pragma once

#include "app/theme/style_tree.h"

#include <QImage>

#include <vector>

namespace App {

// Moving the dark style's blue accents to another hue; neutral colours and colours of other
// hues are never touched. Hues are 0..1.

// Saturation above 0.3 and hue within 0.5..0.695 (HSL, alpha ignored).
bool IsBlueAccent(TAlphaColor AColor);
// A blue accent gets ATargetHue with its own saturation, lightness and alpha; every other colour,
// and every fully transparent one, comes back unchanged.
TAlphaColor RecolorAccent(TAlphaColor AColor, float ATargetHue);
// Every pixel with alpha above 0; the image ends as ARGB32 (not premultiplied).
void RecolorBitmap(QImage& ABitmap, float ATargetHue);
// Colours, images, nested objects and collections of one object's properties. Nested objects and
// collection items count one level deeper; nothing deeper than level 3 is recoloured.
void RecolorProperties(std::vector<TStyleProperty>& AProperties, int ADepth, float ATargetHue);
// The object's properties at level 0, then every child object.
void RecolorStyleTree(TStyleObject& AObject, float ATargetHue);

} // namespace App
