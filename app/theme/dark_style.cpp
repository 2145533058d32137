/*
 * Loads the dark style tree from the program's Qt resource and moves its blue accents to the hue
 * of the requested skin.
 */
#include "app/theme/dark_style.h"

#include "app/theme/style_recolor.h"

#include <QFile>

#include <exception>

// Resources of a static library must be registered by hand, from the global namespace.
static void InitDarkStyleResource()
{
    Q_INIT_RESOURCE(DARKSTYLE);
}

namespace App {

std::optional<TStyleObject> LoadDarkStyle(TAppSkin ASkin)
{
    // The static's initialiser runs only on the first call, so the resource is registered once.
    [[maybe_unused]] static const bool registered = (InitDarkStyleResource(), true);
    QFile file(QStringLiteral(":/DARKSTYLE/dark_style.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        TStyleObject style = ParseStyleTree(file.readAll(), QStringLiteral(":/DARKSTYLE/images"));
        // Any skin other than skDarkBlue and skDarkOrange gets GreenHue.
        if (ASkin != TAppSkin::skDarkBlue)
            RecolorStyleTree(style, ASkin == TAppSkin::skDarkOrange ? OrangeHue : GreenHue);
        return style;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace App
