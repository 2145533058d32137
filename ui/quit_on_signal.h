#pragma once

namespace Ui {

// SIGTERM, SIGINT and SIGHUP (a session that ends, Ctrl+C, a service manager) end the event loop
// as the last window's closing would, so that the settings are saved and the recording written
// out; a second signal ends the program at once. Call once, after the QApplication is made.
void QuitOnTermination();

} // namespace Ui
