#include "ui/program_file.h"

#include <QFileInfo>
#include <QStringList>

namespace Ui {

QString FileVersionText()
{
    // The build's version has one to four numbers; the missing ones count as 0.
    QStringList numbers = QStringLiteral(TARNWELL_VERSION).split(QLatin1Char('.'));
    while (numbers.size() < 4)
        numbers << QStringLiteral("0");
    return numbers.join(QLatin1Char('.'));
}

QDateTime FileBuildDate()
{
    // The link resolves to the executable itself, wherever it was started from.
    return QFileInfo(QStringLiteral("/proc/self/exe")).lastModified();
}

} // namespace Ui
