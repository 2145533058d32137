#pragma once

#include "app/app_skin.h"

class QWidget;

namespace Ui {

// Gives a widget its own text colour (ARGB) in place of the one the skin's palette passes down.
void SetTextColor(QWidget* AWidget, App::TAlphaColor AColor);

} // namespace Ui
