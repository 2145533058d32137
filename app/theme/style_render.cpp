/*
 * Turns a parsed style tree into what Qt takes: a QPalette, a style sheet text and the PNG files
 * the sheet points to. BuildPalette reads the root's Palette object. BuildStyleSheet writes one
 * rule for each object with a selector, parents before children. SaveStyleImages writes every
 * image under its parsed file name. The sheet and the images must be given the same folder,
 * because rules name files as folder/file. Anything that cannot be expressed throws
 * std::runtime_error through Fail.
 */
#include "app/theme/style_render.h"

#include <QColor>
#include <QMetaEnum>

#include <algorithm>
#include <stdexcept>
#include <type_traits>

namespace App {

namespace {

[[noreturn]] void Fail(const QString& AWhat)
{
    throw std::runtime_error("Stil nicht darstellbar: " + AWhat.toStdString());
}

template <class T>
const T& Get(const std::vector<TStyleProperty>& AProperties, const char* AName)
{
    // A missing property and one of another type both end in Fail; the reference points into
    // AProperties and is valid only while that vector is unchanged.
    const TStyleValue* value = FindProperty(AProperties, QLatin1String(AName));
    const T* typed = value != nullptr ? std::get_if<T>(value) : nullptr;
    if (typed == nullptr)
        Fail(QStringLiteral("Eigenschaft %1 fehlt").arg(QLatin1String(AName)));
    return *typed;
}

QColor ToQColor(TStyleColor AColor)
{
    return QColor::fromRgba(AColor.Argb);
}

QString CssColor(TStyleColor AColor)
{
    const QColor color = ToQColor(AColor);
    // Opaque colours become #rrggbb; others keep their alpha byte, e.g. 0x80FF0000 gives rgba(255,
    // 0, 0, 128).
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QString CssUrl(const QString& AFolder, const TStyleBitmap& ABitmap)
{
    return QStringLiteral("url(\"%1/%2\")").arg(AFolder, ABitmap.File);
}

QString CssPersistent(const TStylePersistent& AObject)
{
    // Stroke needs width, style and color; e.g. 1, solid and 0xFF808080 give 1px solid #808080.
    if (AObject.Class == QStringLiteral("Stroke"))
        return QStringLiteral("%1px %2 %3")
            .arg(Get<double>(AObject.Properties, "width"))
            .arg(Get<QString>(AObject.Properties, "style"), CssColor(Get<TStyleColor>(AObject.Properties, "color")));
    // Gradient needs x1, y1, x2, y2 and a stops collection whose items each carry an offset and a
    // color; the stops are written in collection order.
    if (AObject.Class == QStringLiteral("Gradient")) {
        QString text = QStringLiteral("qlineargradient(x1:%1, y1:%2, x2:%3, y2:%4")
                           .arg(Get<double>(AObject.Properties, "x1"))
                           .arg(Get<double>(AObject.Properties, "y1"))
                           .arg(Get<double>(AObject.Properties, "x2"))
                           .arg(Get<double>(AObject.Properties, "y2"));
        for (const TStylePersistent& stop : Get<TStyleCollection>(AObject.Properties, "stops"))
            text += QStringLiteral(", stop:%1 %2")
                        .arg(Get<double>(stop.Properties, "offset"))
                        .arg(CssColor(Get<TStyleColor>(stop.Properties, "color")));
        return text + QLatin1Char(')');
    }
    // No other class has a rule form.
    Fail(QStringLiteral("Klasse %1 in einer Regel").arg(AObject.Class));
}

QString CssValue(const TStyleValue& AValue, const QString& AImageFolder)
{
    return std::visit(
        [&](const auto& AItem) -> QString {
            using T = std::decay_t<decltype(AItem)>;
            if constexpr (std::is_same_v<T, QString>) {
                return AItem;
            } else if constexpr (std::is_same_v<T, TStyleColor>) {
                return CssColor(AItem);
            } else if constexpr (std::is_same_v<T, TStyleBitmap>) {
                return CssUrl(AImageFolder, AItem);
            } else if constexpr (std::is_same_v<T, TStyleBitmapList>) {
                // The toolkit finds the "@2x" sibling of the base image by itself.
                const auto base = std::min_element(AItem.Items.begin(), AItem.Items.end(),
                                                   [](const auto& A, const auto& B) { return A.Scale < B.Scale; });
                return CssUrl(AImageFolder, base->Bitmap);
            } else if constexpr (std::is_same_v<T, TStylePersistent>) {
                return CssPersistent(AItem);
            } else {
                Fail(QStringLiteral("Zahl oder Sammlung als Regelwert"));
            }
        },
        AValue);
}

void AppendRules(const TStyleObject& AObject, const QString& AImageFolder, QString& ASheet)
{
    // An object without a selector writes no rule but still passes its children on, so it can
    // group rules.
    if (!AObject.Selector.isEmpty()) {
        ASheet += AObject.Selector + QStringLiteral(" {\n");
        // Every property of a rule object must have a CSS form; properties appear in their stored
        // order.
        for (const TStyleProperty& property : AObject.Properties)
            ASheet += QStringLiteral("    %1: %2;\n").arg(property.Name, CssValue(property.Value, AImageFolder));
        ASheet += QStringLiteral("}\n");
    }
    for (const TStyleObject& child : AObject.Children)
        AppendRules(child, AImageFolder, ASheet);
}

void SetRoles(QPalette& APalette, QPalette::ColorGroup AGroup, const std::vector<TStyleProperty>& AProperties)
{
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (const TStyleProperty& property : AProperties) {
        // Nested objects are the group entries, which BuildPalette handles itself.
        if (std::holds_alternative<TStylePersistent>(property.Value))
            continue;
        bool known = false;
        const int role = roles.keyToValue(property.Name.toLatin1().constData(), &known);
        const auto* color = std::get_if<TStyleColor>(&property.Value);
        // NoRole and the count NColorRoles are not real roles, and a value that is not a colour is
        // rejected as well.
        if (!known || color == nullptr || role == QPalette::NoRole || role >= QPalette::NColorRoles)
            Fail(QStringLiteral("Palettenfarbe %1").arg(property.Name));
        APalette.setColor(AGroup, static_cast<QPalette::ColorRole>(role), ToQColor(*color));
    }
}

void SaveImage(const TStyleBitmap& ABitmap, const QString& AFolder)
{
    // A failed write throws, and PrepareDarkLook then drops the whole dark look.
    if (!ABitmap.Image.save(AFolder + QLatin1Char('/') + ABitmap.File, "PNG"))
        Fail(QStringLiteral("Bild %1 nicht speicherbar").arg(ABitmap.File));
}

// Declared ahead because the overloads for one value and for a property list call each other for
// nested objects.
void SaveImages(const std::vector<TStyleProperty>& AProperties, const QString& AFolder);

void SaveImages(const TStyleValue& AValue, const QString& AFolder)
{
    // Texts, numbers and colours hold no image and are skipped.
    if (const auto* bitmap = std::get_if<TStyleBitmap>(&AValue)) {
        SaveImage(*bitmap, AFolder);
    } else if (const auto* list = std::get_if<TStyleBitmapList>(&AValue)) {
        for (const TStyleBitmapItem& item : list->Items)
            SaveImage(item.Bitmap, AFolder);
    } else if (const auto* nested = std::get_if<TStylePersistent>(&AValue)) {
        SaveImages(nested->Properties, AFolder);
    } else if (const auto* collection = std::get_if<TStyleCollection>(&AValue)) {
        for (const TStylePersistent& item : *collection)
            SaveImages(item.Properties, AFolder);
    }
}

void SaveImages(const std::vector<TStyleProperty>& AProperties, const QString& AFolder)
{
    for (const TStyleProperty& property : AProperties)
        SaveImages(property.Value, AFolder);
}

} // namespace

QPalette BuildPalette(const TStyleObject& ARoot)
{
    const auto& palette = Get<TStylePersistent>(ARoot.Properties, "Palette");
    // Derived from the button colour first, so that no role is left from the previous look.
    QPalette result(ToQColor(Get<TStyleColor>(palette.Properties, "Button")));
    // Roles for all groups come first, so the group entries handled after them win wherever both
    // set a role, whatever their place in the list.
    SetRoles(result, QPalette::All, palette.Properties);
    // Group entries refine the roles for that group only.
    const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
    for (const TStyleProperty& property : palette.Properties) {
        const auto* group = std::get_if<TStylePersistent>(&property.Value);
        if (group == nullptr)
            continue;
        bool known = false;
        const int value = groups.keyToValue(property.Name.toLatin1().constData(), &known);
        // Only Active, Disabled and Inactive lie below NColorGroups; the entry's class must be
        // PaletteGroup.
        if (!known || value >= QPalette::NColorGroups || group->Class != QStringLiteral("PaletteGroup"))
            Fail(QStringLiteral("Palettengruppe %1").arg(property.Name));
        SetRoles(result, static_cast<QPalette::ColorGroup>(value), group->Properties);
    }
    return result;
}

QString BuildStyleSheet(const TStyleObject& ARoot, const QString& AImageFolder)
{
    QString sheet;
    AppendRules(ARoot, AImageFolder, sheet);
    return sheet;
}

void SaveStyleImages(const TStyleObject& ARoot, const QString& AFolder)
{
    // Unlike recolouring, this has no depth limit, so images at any nesting depth are written.
    SaveImages(ARoot.Properties, AFolder);
    for (const TStyleObject& child : ARoot.Children)
        SaveStyleImages(child, AFolder);
}

} // namespace App
