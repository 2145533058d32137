#pragma once

#include <functional>

namespace Ui {

// Runs the callable on the UI thread, later, from its event queue; returns at once. Safe from
// any thread while the application object exists.
void PostToUiThread(std::function<void()> AAction);

} // namespace Ui
