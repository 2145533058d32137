/*
 * Gives a dialog its title, a fixed size and a title bar limited to the system menu and the close
 * button.
 */
#include "ui/fixed_dialog.h"

#include <QDialog>

namespace Ui {

void MakeFixedDialog(QDialog* ADialog, const QString& ACaption, int AClientWidth, int AClientHeight)
{
    ADialog->setWindowTitle(ACaption);
    ADialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint);
    ADialog->setFixedSize(AClientWidth, AClientHeight);
}

} // namespace Ui
