#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace Ui {

// Hands a target to the desktop's default handler; no shell is involved. False when no handler
// could be started.
using TShellOpener = std::function<bool(const QUrl& AUrl)>;

// Opens a web address, a mailto link or a file (a target without a URL scheme). False when the
// desktop has no program to hand it to; a program that starts and then fails goes unnoticed.
bool ShellOpen(const QString& ATarget);

// Replaces the handler ShellOpen passes its targets to and returns the one before; an empty
// function restores the desktop's. Tests use it so that nothing is launched.
TShellOpener SetShellOpener(TShellOpener AOpener);

} // namespace Ui
