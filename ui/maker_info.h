#pragma once

#include <QString>

namespace Ui {

// The maker's contact details shown in the About dialog. An empty value hides its line (name and
// short name excepted).
struct TMakerInfo {
    QString Name;
    QString ShortName;
    QString Address;    // parts separated by "|"
    QString Phone;
    QString Fax;
    QString Web;
    QString EMail;
};

// Each value from the section "Hersteller" of the settings file when the key is there, else the
// built-in one; a settings file that is missing or cannot be read gives all built-in values.
TMakerInfo ReadMakerInfo(const QString& AIniFileName);

} // namespace Ui
