#pragma once

#include "app/app_options.h"

#include <QString>

#include <optional>

class QWidget;

namespace Ui {

// The modal dialogs the main window shows. The program uses Qt's; tests answer them directly.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual void ShowMessage(QWidget* AParent, const QString& AText) = 0;
    // The chosen file name, or nothing when the user cancelled. The dialog starts in AFolder
    // (empty: the working folder) with AProposedName.
    virtual std::optional<QString> AskSaveFileName(QWidget* AParent, const QString& AFilter,
                                                   const QString& ADefaultSuffix, const QString& AFolder,
                                                   const QString& AProposedName) = 0;
    // The settings dialog on AOptions; true (and AOptions changed) when confirmed.
    virtual bool EditOptions(QWidget* AParent, App::TAppOptions& AOptions, const QString& AIniFileName) = 0;
    // The new description (trimmed) and the write community; true when confirmed.
    virtual bool AskDescription(QWidget* AParent, const QString& APortTitle, QString& ADescription,
                                QString& ACommunity, bool AAskCommunity) = 0;
    virtual void ShowAbout(QWidget* AParent, const QString& AIniFileName, const QString& ASysInfo) = 0;
    // Hands a file to the desktop's default application.
    virtual void OpenFile(const QString& AFileName) = 0;
};

class TQtDialogs : public IDialogs {
public:
    void ShowMessage(QWidget* AParent, const QString& AText) override;
    std::optional<QString> AskSaveFileName(QWidget* AParent, const QString& AFilter, const QString& ADefaultSuffix,
                                           const QString& AFolder, const QString& AProposedName) override;
    bool EditOptions(QWidget* AParent, App::TAppOptions& AOptions, const QString& AIniFileName) override;
    bool AskDescription(QWidget* AParent, const QString& APortTitle, QString& ADescription, QString& ACommunity,
                        bool AAskCommunity) override;
    void ShowAbout(QWidget* AParent, const QString& AIniFileName, const QString& ASysInfo) override;
    void OpenFile(const QString& AFileName) override;
};

} // namespace Ui
