#pragma once

#include "app/app_skin.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <variant>
#include <vector>

namespace App {

// The dark style as a tree of style objects. Each object has properties and child objects; a
// property holds a text, a number, a colour, an image, a list of one image in several
// resolutions, a nested object (stroke, gradient, palette ...) or a collection of nested objects.

struct TStyleColor {
    TAlphaColor Argb = 0;
    bool operator==(const TStyleColor&) const = default;
};

struct TStyleBitmap {
    QString File;  // name under which the style sheet refers to the image
    QImage Image;  // ARGB32, not premultiplied
};

struct TStyleBitmapItem {
    double Scale = 1;
    TStyleBitmap Bitmap;
};

struct TStyleBitmapList {
    std::vector<TStyleBitmapItem> Items;
};

struct TStyleProperty;

struct TStylePersistent {
    QString Class;
    std::vector<TStyleProperty> Properties;
};

using TStyleCollection = std::vector<TStylePersistent>;

using TStyleValue = std::variant<QString, double, TStyleColor, TStyleBitmap, TStyleBitmapList, TStylePersistent,
                                 TStyleCollection>;

struct TStyleProperty {
    QString Name;
    TStyleValue Value;
};

struct TStyleObject {
    QString Selector; // the style sheet rule the object stands for; empty for none
    std::vector<TStyleProperty> Properties;
    std::vector<TStyleObject> Children;
};

// Reads the tree from its JSON form; images are loaded from AImageFolder. Throws
// std::runtime_error for anything that is not a well-formed style.
TStyleObject ParseStyleTree(const QByteArray& AJson, const QString& AImageFolder);

// The nested object's property of that name, or nullptr.
const TStyleValue* FindProperty(const std::vector<TStyleProperty>& AProperties, const QString& AName);

} // namespace App
