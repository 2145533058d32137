#pragma once

namespace Ui {

// Gives the running application its name, version and window icon, and Qt's own German texts
// (file dialogs, standard buttons) when Debian's qt6-translations-l10n is installed. No display
// name is set: window managers would append it to every dialog's title.
void SetUpApplication();

} // namespace Ui
