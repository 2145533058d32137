#include "ui/dialogs.h"

#include "ui/about_dialog.h"
#include "ui/rename_dialog.h"
#include "ui/save_file_dialog.h"
#include "ui/settings_dialog.h"
#include "ui/shell_open.h"

#include <QApplication>
#include <QMessageBox>

namespace Ui {

void TQtDialogs::ShowMessage(QWidget* AParent, const QString& AText)
{
    QMessageBox::information(AParent, QApplication::applicationDisplayName(), AText);
}

std::optional<QString> TQtDialogs::AskSaveFileName(QWidget* AParent, const QString& AFilter,
                                                   const QString& ADefaultSuffix, const QString& AFolder,
                                                   const QString& AProposedName)
{
    TSaveFileDialog dialog(AParent, AFilter, ADefaultSuffix, AFolder, AProposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool TQtDialogs::EditOptions(QWidget* AParent, App::TAppOptions& AOptions, const QString& AIniFileName)
{
    return Ui::EditOptions(AOptions, AIniFileName, AParent);
}

bool TQtDialogs::AskDescription(QWidget* AParent, const QString& APortTitle, QString& ADescription,
                                QString& ACommunity, bool AAskCommunity)
{
    return ShowRenameDialog(AParent, APortTitle, ADescription, ACommunity, AAskCommunity);
}

void TQtDialogs::ShowAbout(QWidget* AParent, const QString& AIniFileName, const QString& ASysInfo)
{
    Ui::ShowAbout(AParent, AIniFileName, ASysInfo);
}

void TQtDialogs::OpenFile(const QString& AFileName)
{
    ShellOpen(AFileName);
}

} // namespace Ui
