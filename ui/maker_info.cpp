/*
 * Builds the About dialog's maker details by reading each key from the settings file's
 * "Hersteller" section, with a built-in value for any key that is absent.
 */
#include "ui/maker_info.h"

#include "app/ini_file.h"
#include "ui/qt_text.h"

#include <exception>
#include <filesystem>

namespace Ui {

TMakerInfo ReadMakerInfo(const QString& AIniFileName)
{
    App::TIniFile ini;
    try {
        // If loading fails, ini stays empty, so every read below returns its built-in value.
        ini = App::TIniFile::LoadFromFile(std::filesystem::path(Std(AIniFileName)));
    } catch (const std::exception&) {
        // The About dialog shows the built-in details rather than failing.
    }
    // Every field reads from the same section and is converted to QString.
    const auto read = [&ini](const char* AKey, const char* ADefault) {
        return Q(ini.ReadString("Hersteller", AKey, ADefault));
    };
    return TMakerInfo{
        .Name = read("Name", "Tarnwell Netzwerktechnik"),
        .ShortName = read("Kurzname", "Tarnwell"),
        .Address = read("Anschrift", "Hafenstraße 12|20457 Hamburg"),
        .Phone = read("Telefon", "+49 40 1234567"),
        .Fax = read("Fax", "+49 40 1234568"),
        .Web = read("Web", "www.tarnwell.example"),
        .EMail = read("EMail", "support@tarnwell.example"),
    };
}

} // namespace Ui
