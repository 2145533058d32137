/*
 * Tests the parsing of a JSON style description into a tree of style objects, and the three
 * consumers of that tree: the style sheet builder, the palette builder and the image saver. Before
 * each test a fixture writes a 2x2 opaque image named dot.png into a temporary folder. Parse reads
 * JSON with that folder as the base for image file names. Accepted input is checked value by
 * value, and rejected input, unrenderable properties, bad palettes and an unusable target folder
 * must all throw std::runtime_error.
 */
#include "app/theme/style_render.h"
#include "app/theme/style_tree.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace App;

namespace {

// A folder with one 2x2 image "dot.png".
class StyleTree : public ::testing::Test {
protected:
    // Runs before each test; a failed assert here skips the test body, so no parse runs without
    // the image on disk.
    void SetUp() override
    {
        ASSERT_TRUE(FImages.isValid());
        QImage dot(2, 2, QImage::Format_ARGB32);
        // Every pixel gets the same value, so any pixel read back can be compared against it.
        dot.fill(0xFF3A96DD);
        ASSERT_TRUE(dot.save(FImages.filePath(QStringLiteral("dot.png"))));
    }
    // Image names in the JSON resolve against the temporary folder, which lets tests cover both a
    // name that is absent there and a path that leaves it.
    TStyleObject Parse(const char* AJson) const { return ParseStyleTree(QByteArray(AJson), FImages.path()); }

    // Removed with its contents when the fixture is destroyed, so each test starts with a fresh
    // folder.
    QTemporaryDir FImages;
};

} // namespace

TEST_F(StyleTree, ReadsEveryKindOfValue)
{
    const TStyleObject root = Parse(R"({
        "properties": {"Palette": {"class": "Palette", "Window": "#FF202020"}},
        "children": [{"selector": "QPushButton", "properties": {
            "color": "#80FF0000", "padding": "4px", "short": "#3A96DD", "n": 2.5,
            "image": {"class": "Bitmap", "file": "dot.png"},
            "icons": {"class": "BitmapList", "items": [{"scale": 1, "file": "dot.png"}, {"scale": 2, "file": "dot.png"}]},
            "points": [{"class": "GradientPoint", "offset": 0}]}}]})");
    ASSERT_EQ(root.Children.size(), 1u);
    const TStyleObject& button = root.Children[0];
    EXPECT_EQ(button.Selector, QStringLiteral("QPushButton"));
    const auto& properties = button.Properties;
    // An eight-digit hex string becomes a colour with alpha first, here alpha 0x80 on red.
    EXPECT_EQ(std::get<TStyleColor>(*FindProperty(properties, QStringLiteral("color"))).Argb, 0x80FF0000u);
    EXPECT_EQ(std::get<QString>(*FindProperty(properties, QStringLiteral("padding"))), QStringLiteral("4px"));
    // The six-digit form is not taken as a colour and stays plain text.
    EXPECT_EQ(std::get<QString>(*FindProperty(properties, QStringLiteral("short"))), QStringLiteral("#3A96DD"));
    EXPECT_EQ(std::get<double>(*FindProperty(properties, QStringLiteral("n"))), 2.5);
    const auto& image = std::get<TStyleBitmap>(*FindProperty(properties, QStringLiteral("image")));
    EXPECT_EQ(image.File, QStringLiteral("dot.png"));
    // The loaded bitmap is expected in Format_ARGB32, whatever format the PNG file stores.
    EXPECT_EQ(image.Image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.Image.pixel(1, 1), 0xFF3A96DDu);
    EXPECT_EQ(std::get<TStyleBitmapList>(*FindProperty(properties, QStringLiteral("icons"))).Items.size(), 2u);
    // A JSON array becomes a collection whose items keep their class name.
    EXPECT_EQ(std::get<TStyleCollection>(*FindProperty(properties, QStringLiteral("points")))[0].Class,
              QStringLiteral("GradientPoint"));
    // An object whose class is Palette becomes a persistent value.
    const auto& palette = std::get<TStylePersistent>(*FindProperty(root.Properties, QStringLiteral("Palette")));
    EXPECT_EQ(palette.Class, QStringLiteral("Palette"));
    // FindProperty returns nullptr for an absent name instead of throwing.
    EXPECT_EQ(FindProperty(properties, QStringLiteral("fehlt")), nullptr);
}

TEST_F(StyleTree, RejectsWhatIsNoStyle)
{
    // Covers empty and non-JSON text, a root that is not an object, an unknown key, wrongly typed
    // selector and children, null and boolean values, an object without class, an array of
    // non-objects, a missing image, a path that leaves the image folder, an extra key in a bitmap,
    // and bitmap lists that are empty or have an item without a scale.
    const char* cases[] = {
        "",
        "nicht json",
        "[]",
        R"({"unbekannt": 1})",
        R"({"selector": 3})",
        R"({"children": [1]})",
        R"({"properties": {"x": null}})",
        R"({"properties": {"x": true}})",
        R"({"properties": {"x": {"width": 1}}})",
        R"({"properties": {"x": [1]}})",
        R"({"properties": {"x": {"class": "Bitmap", "file": "fehlt.png"}}})",
        R"({"properties": {"x": {"class": "Bitmap", "file": "../dot.png"}}})",
        R"({"properties": {"x": {"class": "Bitmap", "file": "dot.png", "extra": 1}}})",
        R"({"properties": {"x": {"class": "BitmapList", "items": []}}})",
        R"({"properties": {"x": {"class": "BitmapList", "items": [{"file": "dot.png"}]}}})",
    };
    for (const char* json : cases)
        EXPECT_THROW(Parse(json), std::runtime_error) << json;
}

TEST_F(StyleTree, BecomesStyleSheetRules)
{
    const TStyleObject root = Parse(R"({"children": [
        {"selector": "QPushButton", "properties": {
            "border": {"class": "Stroke", "width": 1, "style": "solid", "color": "#FF3A96DD"},
            "background-color": {"class": "Gradient", "x1": 0, "y1": 0, "x2": 0, "y2": 1, "stops": [
                {"class": "GradientPoint", "offset": 0, "color": "#FF3C3C3C"},
                {"class": "GradientPoint", "offset": 0.5, "color": "#80000000"}]},
            "padding": "4px 14px"},
         "children": [{"selector": "QPushButton:hover", "properties": {"image": {"class": "Bitmap", "file": "dot.png"}}}]},
        {"properties": {"ignored": "no rule without a selector"},
         "children": [{"selector": "QMenu::indicator", "properties": {"image":
            {"class": "BitmapList", "items": [{"scale": 2, "file": "dot.png"}, {"scale": 1, "file": "dot.png"}]}}}]}]})");
    // The expected text shows the rules: each object with a selector gives one block, properties
    // appear sorted by name, and a child's block follows its parent's. An object without a
    // selector gives no block, but its children still do. Opaque colours print as lower-case hex
    // and others as rgba with alpha 0 to 255, so #80000000 gives 128. Image paths join the folder
    // argument with the file name.
    EXPECT_EQ(BuildStyleSheet(root, QStringLiteral("/tmp/bilder")),
              QStringLiteral("QPushButton {\n"
                             "    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3c3c3c, "
                             "stop:0.5 rgba(0, 0, 0, 128));\n"
                             "    border: 1px solid #3a96dd;\n"
                             "    padding: 4px 14px;\n"
                             "}\n"
                             "QPushButton:hover {\n"
                             "    image: url(\"/tmp/bilder/dot.png\");\n"
                             "}\n"
                             "QMenu::indicator {\n"
                             "    image: url(\"/tmp/bilder/dot.png\");\n"
                             "}\n"));

    // Each of these parses but cannot become style sheet text: a bare number, a stroke without
    // colour, a Font object, and a collection used directly as a value.
    const char* unrenderable[] = {
        R"({"children": [{"selector": "A", "properties": {"n": 1}}]})",
        R"({"children": [{"selector": "A", "properties": {"b": {"class": "Stroke", "width": 1, "style": "solid"}}}]})",
        R"({"children": [{"selector": "A", "properties": {"b": {"class": "Font", "size": 9}}}]})",
        R"({"children": [{"selector": "A", "properties": {"b": [{"class": "GradientPoint"}]}}]})",
    };
    for (const char* json : unrenderable)
        EXPECT_THROW(BuildStyleSheet(Parse(json), QStringLiteral("/x")), std::runtime_error) << json;
}

TEST_F(StyleTree, PaletteRolesAndGroups)
{
    // Roles set at the palette's top level must apply to Active and Inactive; the Disabled group
    // overrides only the roles it names.
    const QPalette palette = BuildPalette(Parse(R"({"properties": {"Palette": {"class": "Palette",
        "Button": "#FF383838", "Window": "#FF2B2B2B", "Text": "#FFE0E0E0", "Highlight": "#FF2F6DB5",
        "Disabled": {"class": "PaletteGroup", "Text": "#FF6E6E6E"}}}})"));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Window).rgba(), 0xFF2B2B2Bu);
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight).rgba(), 0xFF2F6DB5u);
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text).rgba(), 0xFFE0E0E0u);
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text).rgba(), 0xFF6E6E6Eu);

    // Cases: no palette property, a palette without Button, an unknown role name, a value that is
    // not a colour, an unknown group name, and a group whose class is not PaletteGroup.
    const char* bad[] = {
        R"({})",
        R"({"properties": {"Palette": {"class": "Palette", "Window": "#FF2B2B2B"}}})",
        R"({"properties": {"Palette": {"class": "Palette", "Button": "#FF383838", "Fenster": "#FF2B2B2B"}}})",
        R"({"properties": {"Palette": {"class": "Palette", "Button": "#FF383838", "Window": "grau"}}})",
        R"({"properties": {"Palette": {"class": "Palette", "Button": "#FF383838", "Gestern": {"class": "PaletteGroup"}}}})",
        R"({"properties": {"Palette": {"class": "Palette", "Button": "#FF383838", "Disabled": {"class": "Stroke"}}}})",
    };
    for (const char* json : bad)
        EXPECT_THROW(BuildPalette(Parse(json)), std::runtime_error) << json;
}

TEST_F(StyleTree, ImagesAreWrittenUnderTheirNames)
{
    const TStyleObject root = Parse(R"({"children": [{"selector": "A", "properties": {
        "image": {"class": "Bitmap", "file": "dot.png"}}}]})");
    QTemporaryDir out;
    // Images are written into the given folder under the file names from the JSON, so dot.png can
    // be read back by name.
    SaveStyleImages(root, out.path());
    const QImage written(out.filePath(QStringLiteral("dot.png")));
    EXPECT_EQ(written.pixel(0, 0), 0xFF3A96DDu);
    // A target folder that does not exist must throw.
    EXPECT_THROW(SaveStyleImages(root, out.filePath(QStringLiteral("fehlt"))), std::runtime_error);
}
