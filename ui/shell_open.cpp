#include "ui/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

namespace Ui {

namespace {

TShellOpener GOpener;

} // namespace

bool ShellOpen(const QString& ATarget)
{
    QUrl url(ATarget, QUrl::TolerantMode);
    // A file name such as "/home/u/.config/Tarnwell.ini" has no scheme.
    if (url.scheme().isEmpty())
        url = QUrl::fromLocalFile(QFileInfo(ATarget).absoluteFilePath());
    return GOpener ? GOpener(url) : QDesktopServices::openUrl(url);
}

TShellOpener SetShellOpener(TShellOpener AOpener)
{
    return std::exchange(GOpener, std::move(AOpener));
}

} // namespace Ui
