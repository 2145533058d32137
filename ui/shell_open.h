#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace Ui {

// Hands a target to the desktop's default handler; no shell is involved.
using TShellOpener = std::function<void(const QUrl& AUrl)>;

// Opens a web address, a mailto link or a file (a target without a URL scheme). Failures are
// not reported: there is nothing the user could do about a missing handler here.
void ShellOpen(const QString& ATarget);

// Replaces the handler ShellOpen passes its targets to and returns the one before; an empty
// function restores the desktop's. Tests use it so that nothing is launched.
TShellOpener SetShellOpener(TShellOpener AOpener);

} // namespace Ui
