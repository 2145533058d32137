#pragma once

#include "app/app_options.h"
#include "ui/rename_dialog.h"

#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace Ui {

// What a message reports; it chooses the box's icon.
enum class TMessageKind { Information, Warning, Critical };

// The answer when measurements that were never exported are about to be dropped.
enum class TDiscardAnswer { Keep, Discard, Export };

// The modal dialogs the main window shows. The program uses Qt's; tests answer them directly.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual void ShowMessage(QWidget* AParent, const QString& AText, TMessageKind AKind) = 0;
    // AText asks whether to drop unexported measurements: "Ja" drops them, "Nein" (the default,
    // also Escape) keeps them, "Exportieren ..." asks to write them out first.
    virtual TDiscardAnswer AskDiscard(QWidget* AParent, const QString& AText) = 0;
    // The chosen file name, or nothing when the user cancelled. The dialog starts in AFolder
    // (empty: the working folder) with AProposedName.
    virtual std::optional<QString> AskSaveFileName(QWidget* AParent, const QString& AFilter,
                                                   const QString& ADefaultSuffix, const QString& AFolder,
                                                   const QString& AProposedName) = 0;
    // The settings dialog on AOptions; true (and AOptions changed) when confirmed.
    virtual bool EditOptions(QWidget* AParent, App::TAppOptions& AOptions, const QString& AIniFileName) = 0;
    // The description dialog: every confirmation goes to AWrite while the dialog stays open, and
    // only a successful write closes it. True then, with the description (trimmed) and the write
    // community of that write.
    virtual bool AskDescription(QWidget* AParent, const QString& APortTitle, QString& ADescription,
                                QString& ACommunity, bool AAskCommunity, const TAliasWriter& AWrite) = 0;
    virtual void ShowAbout(QWidget* AParent, const QString& AIniFileName, const QString& ASysInfo) = 0;
    // A free stretch for the chart (local OLE dates), starting with AFrom to ATo; nothing when
    // cancelled.
    virtual std::optional<std::pair<double, double>> AskChartRange(QWidget* AParent, double AFrom, double ATo) = 0;
    // Hands a file to the desktop's default application; false when there is none to take it.
    virtual bool OpenFile(const QString& AFileName) = 0;
};

class TQtDialogs : public IDialogs {
public:
    void ShowMessage(QWidget* AParent, const QString& AText, TMessageKind AKind) override;
    TDiscardAnswer AskDiscard(QWidget* AParent, const QString& AText) override;
    std::optional<QString> AskSaveFileName(QWidget* AParent, const QString& AFilter, const QString& ADefaultSuffix,
                                           const QString& AFolder, const QString& AProposedName) override;
    bool EditOptions(QWidget* AParent, App::TAppOptions& AOptions, const QString& AIniFileName) override;
    bool AskDescription(QWidget* AParent, const QString& APortTitle, QString& ADescription, QString& ACommunity,
                        bool AAskCommunity, const TAliasWriter& AWrite) override;
    void ShowAbout(QWidget* AParent, const QString& AIniFileName, const QString& ASysInfo) override;
    std::optional<std::pair<double, double>> AskChartRange(QWidget* AParent, double AFrom, double ATo) override;
    bool OpenFile(const QString& AFileName) override;
};

} // namespace Ui
