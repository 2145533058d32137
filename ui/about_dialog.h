#pragma once

#include "ui/maker_info.h"
#include "ui/shell_open.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPainter;
class QPlainTextEdit;

namespace Ui {

class IDialogs;

// The About dialog: painted header, version and build date, the maker's contact block with
// links, and the system information for support requests. Child widgets carry object names
// (FHeader, FInfo, LblName, LblAddress, LblPhone, LnkWeb, LnkEMail, BtnCopyInfo, BtnOk).
class TAboutForm : public QDialog {
public:
    // ADialogs shows the confirmation of the copy button; it must outlive the form.
    explicit TAboutForm(IDialogs& ADialogs, QWidget* AParent = nullptr);

    // AIniFileName: the settings file, which also holds the maker details; ASysInfo: the main
    // window's connection and measurement summary, appended to the system information.
    void Build(const QString& AIniFileName, const QString& ASysInfo);
    void HeaderPaint(QPainter& APainter, int AWidth, int AHeight) const;

private:
    QLabel* AddLabel(int ATop, const QString& AText, int ASize, bool ABold);
    QLabel* AddLink(int ATop, const QString& AText, const QString& ATarget);
    void CopyInfoClick();

    IDialogs& FDialogs;
    TMakerInfo FMaker;
    QPlainTextEdit* FInfo = nullptr;
    QWidget* FHeader = nullptr;
};

// The maker's short name as the header shows it: the letters a-z in upper case, every other
// character unchanged.
QString ShortNameCaption(const QString& AShortName);

void ShowAbout(QWidget* AParent, const QString& AIniFileName, const QString& ASysInfo);

} // namespace Ui
