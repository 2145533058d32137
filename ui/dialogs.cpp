/*
 * Implements the dialog interface with Qt. The three message kinds map to QMessageBox's
 * information, warning and critical boxes, each titled with the application's display name. The
 * discard question builds its own box with an extra export button. The remaining methods forward
 * their arguments to the program's own dialog functions.
 */
#include "ui/dialogs.h"

#include "ui/about_dialog.h"
#include "ui/range_dialog.h"
#include "ui/rename_dialog.h"
#include "ui/save_file_dialog.h"
#include "ui/settings_dialog.h"
#include "ui/shell_open.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Ui {

// The switch covers every TMessageKind value, so each call shows exactly one box.
void TQtDialogs::ShowMessage(QWidget* AParent, const QString& AText, TMessageKind AKind)
{
    const QString title = QApplication::applicationDisplayName();
    switch (AKind) {
    case TMessageKind::Information:
        QMessageBox::information(AParent, title, AText);
        break;
    case TMessageKind::Warning:
        QMessageBox::warning(AParent, title, AText);
        break;
    case TMessageKind::Critical:
        QMessageBox::critical(AParent, title, AText);
        break;
    }
}

// Any way of closing the box other than the export button or Yes gives Keep, and that includes
// Escape and the default No.
TDiscardAnswer TQtDialogs::AskDiscard(QWidget* AParent, const QString& AText)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), AText,
                    QMessageBox::Yes | QMessageBox::No, AParent);
    QPushButton* exportButton = box.addButton(QStringLiteral("&Exportieren ..."), QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    if (box.clickedButton() == exportButton)
        return TDiscardAnswer::Export;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? TDiscardAnswer::Discard : TDiscardAnswer::Keep;
}

std::optional<QString> TQtDialogs::AskSaveFileName(QWidget* AParent, const QString& AFilter,
                                                   const QString& ADefaultSuffix, const QString& AFolder,
                                                   const QString& AProposedName)
{
    TSaveFileDialog dialog(AParent, AFilter, ADefaultSuffix, AFolder, AProposedName);
    // A cancelled dialog, or one accepted with no file selected, gives nothing; otherwise the
    // first selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<std::pair<double, double>> TQtDialogs::AskChartRange(QWidget* AParent, double AFrom, double ATo)
{
    return Ui::AskChartRange(AParent, AFrom, ATo);
}

bool TQtDialogs::EditOptions(QWidget* AParent, App::TAppOptions& AOptions, const QString& AIniFileName)
{
    // The free function takes the parent last, so the arguments are reordered here.
    return Ui::EditOptions(AOptions, AIniFileName, AParent);
}

bool TQtDialogs::AskDescription(QWidget* AParent, const QString& APortTitle, QString& ADescription,
                                QString& ACommunity, bool AAskCommunity, const TAliasWriter& AWrite)
{
    return ShowRenameDialog(AParent, APortTitle, ADescription, ACommunity, AAskCommunity, AWrite);
}

void TQtDialogs::ShowAbout(QWidget* AParent, const QString& AIniFileName, const QString& ASysInfo)
{
    Ui::ShowAbout(AParent, AIniFileName, ASysInfo);
}

bool TQtDialogs::OpenFile(const QString& AFileName)
{
    return ShellOpen(AFileName);
}

} // namespace Ui
