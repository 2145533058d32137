#pragma once

#include <QDateTime>
#include <QString>

namespace Ui {

// The program's version as four numbers "major.minor.release.build".
QString FileVersionText();

// When the program file was last modified, local time; invalid when that cannot be read.
QDateTime FileBuildDate();

} // namespace Ui
