/*
 * Reads a JSON style description into the TStyleObject tree and loads each referenced image from a
 * folder. ParseObject accepts only selector, properties and children. ParseValue takes each
 * property value's type from its JSON type and, for objects, from their class key. Every deviation
 * throws std::runtime_error through Fail, so a tree is either returned complete or not at all.
 * FindProperty looks a property up by name in the parsed vectors.
 */
#include "app/theme/style_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <stdexcept>

namespace App {

namespace {

[[noreturn]] void Fail(const QString& AWhat)
{
    throw std::runtime_error("Ungültiger Stil: " + AWhat.toStdString());
}

// "#AARRGGBB"
bool ParseColor(const QString& AText, TAlphaColor& AColor)
{
    // Only the nine-character form counts: #80FF0000 gives 0x80FF0000, while #FFF or a name stays
    // a text value.
    if (AText.size() != 9 || !AText.startsWith(QLatin1Char('#')))
        return false;
    bool ok = false;
    AColor = AText.mid(1).toUInt(&ok, 16);
    return ok;
}

TStyleBitmap LoadBitmap(const QJsonValue& AFile, const QString& AImageFolder)
{
    // Plain file names only: the names are reused when the images are written out.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_@-][A-Za-z0-9_@.-]*$"));
    const QString file = AFile.toString();
    if (!name.match(file).hasMatch())
        Fail(QStringLiteral("Bildname \"%1\"").arg(file));
    QImage image(AImageFolder + QLatin1Char('/') + file);
    if (image.isNull())
        Fail(QStringLiteral("Bild %1 nicht lesbar").arg(file));
    // Converted to ARGB32, the format that RecolorBitmap reads and TStyleBitmap states.
    return {file, image.convertToFormat(QImage::Format_ARGB32)};
}

TStyleValue ParseValue(const QJsonValue& AValue, const QString& AImageFolder);

TStylePersistent ParsePersistent(const QJsonObject& AObject, const QString& AImageFolder)
{
    // A missing or non-string class gives an empty name, which fails below.
    TStylePersistent persistent{AObject.value(QStringLiteral("class")).toString(), {}};
    if (persistent.Class.isEmpty())
        Fail(QStringLiteral("verschachteltes Objekt ohne Klasse"));
    // QJsonObject iterates its keys in sorted order, so the properties are stored sorted, not in
    // the order the file gives them.
    for (auto it = AObject.begin(); it != AObject.end(); ++it)
        if (it.key() != QStringLiteral("class"))
            persistent.Properties.push_back({it.key(), ParseValue(it.value(), AImageFolder)});
    return persistent;
}

TStyleValue ParseObjectValue(const QJsonObject& AObject, const QString& AImageFolder)
{
    const QString kind = AObject.value(QStringLiteral("class")).toString();
    if (kind == QStringLiteral("Bitmap")) {
        // Two keys means class plus one more; if that one is not file, the empty name fails in
        // LoadBitmap.
        if (AObject.size() != 2)
            Fail(QStringLiteral("Bitmap braucht genau \"file\""));
        return LoadBitmap(AObject.value(QStringLiteral("file")), AImageFolder);
    }
    if (kind == QStringLiteral("BitmapList")) {
        TStyleBitmapList list;
        for (const QJsonValue item : AObject.value(QStringLiteral("items")).toArray()) {
            // A missing scale, or an item that is not an object, reads as 0 and fails.
            const double scale = item[QStringLiteral("scale")].toDouble();
            if (scale <= 0)
                Fail(QStringLiteral("BitmapList-Eintrag ohne Maßstab"));
            list.Items.push_back({scale, LoadBitmap(item[QStringLiteral("file")], AImageFolder)});
        }
        if (list.Items.empty())
            Fail(QStringLiteral("leere BitmapList"));
        return list;
    }
    // Any other class is a nested object; an object with no class ends up here as well and fails
    // in ParsePersistent.
    return ParsePersistent(AObject, AImageFolder);
}

TStyleValue ParseValue(const QJsonValue& AValue, const QString& AImageFolder)
{
    switch (AValue.type()) {
    case QJsonValue::String: {
        TAlphaColor color = 0;
        // A string of colour shape always becomes a colour, so such a string can never be kept as
        // text.
        if (ParseColor(AValue.toString(), color))
            return TStyleColor{color};
        return AValue.toString();
    }
    case QJsonValue::Double:
        return AValue.toDouble();
    case QJsonValue::Object:
        return ParseObjectValue(AValue.toObject(), AImageFolder);
    case QJsonValue::Array: {
        TStyleCollection collection;
        // Collection items are nested objects, so each one needs its own class.
        for (const QJsonValue item : AValue.toArray()) {
            if (!item.isObject())
                Fail(QStringLiteral("Sammlung mit einem Eintrag, der kein Objekt ist"));
            collection.push_back(ParsePersistent(item.toObject(), AImageFolder));
        }
        return collection;
    }
    // Booleans and null are not style values.
    default:
        Fail(QStringLiteral("Wert, der weder Text, Zahl, Objekt noch Liste ist"));
    }
}

TStyleObject ParseObject(const QJsonObject& AObject, const QString& AImageFolder)
{
    TStyleObject object;
    for (auto it = AObject.begin(); it != AObject.end(); ++it) {
        // A known key holding the wrong JSON type falls through to the last branch and fails like
        // an unknown key.
        if (it.key() == QStringLiteral("selector") && it.value().isString()) {
            object.Selector = it.value().toString();
        } else if (it.key() == QStringLiteral("properties") && it.value().isObject()) {
            const QJsonObject properties = it.value().toObject();
            for (auto p = properties.begin(); p != properties.end(); ++p)
                object.Properties.push_back({p.key(), ParseValue(p.value(), AImageFolder)});
        } else if (it.key() == QStringLiteral("children") && it.value().isArray()) {
            for (const QJsonValue child : it.value().toArray()) {
                if (!child.isObject())
                    Fail(QStringLiteral("Kind, das kein Objekt ist"));
                // Children are parsed recursively, in array order.
                object.Children.push_back(ParseObject(child.toObject(), AImageFolder));
            }
        } else {
            Fail(QStringLiteral("unbekannter Eintrag \"%1\"").arg(it.key()));
        }
    }
    return object;
}

} // namespace

TStyleObject ParseStyleTree(const QByteArray& AJson, const QString& AImageFolder)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(AJson, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        Fail(QStringLiteral("kein JSON-Objekt (%1)").arg(error.errorString()));
    return ParseObject(document.object(), AImageFolder);
}

const TStyleValue* FindProperty(const std::vector<TStyleProperty>& AProperties, const QString& AName)
{
    for (const TStyleProperty& property : AProperties)
        if (property.Name == AName)
            return &property.Value;
    return nullptr;
}

} // namespace App
