#pragma once

#include <QString>

class QDialog;

namespace Ui {

// A dialog of fixed client size whose title bar offers only the close button; with a parent it
// opens centred over it.
void MakeFixedDialog(QDialog* ADialog, const QString& ACaption, int AClientWidth, int AClientHeight);

} // namespace Ui
