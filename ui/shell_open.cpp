#include "ui/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

namespace Ui {

namespace {

TShellOpener GOpener;

} // namespace

void ShellOpen(const QString& ATarget)
{
    QUrl url(ATarget, QUrl::TolerantMode);
    // A file name such as "/home/u/.config/Tarnwell.ini" has no scheme.
    if (url.scheme().isEmpty())
        url = QUrl::fromLocalFile(QFileInfo(ATarget).absoluteFilePath());
    if (GOpener)
        GOpener(url);
    else
        QDesktopServices::openUrl(url);
}

TShellOpener SetShellOpener(TShellOpener AOpener)
{
    return std::exchange(GOpener, std::move(AOpener));
}

} // namespace Ui
