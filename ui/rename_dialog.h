#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {

// The modal dialog that asks for an interface's new description (ifAlias) and, for SNMP v1/v2c,
// the write community. Child widgets carry their field names as object names.
class TRenameForm : public QDialog {
public:
    explicit TRenameForm(QWidget* AParent = nullptr);

    void Build(const QString& APortTitle, bool AAskCommunity);
    // Fills both edits, validates them and puts the focus where the user has to type first.
    void SetInput(const QString& ADescription, const QString& ACommunity);
    // The description without leading and trailing blanks and control characters.
    QString Description() const;
    QString Community() const;

private:
    void ValidateInput();

    QLineEdit* FEdtAlias = nullptr;
    QLineEdit* FEdtCommunity = nullptr;
    QLabel* FLblInfo = nullptr;
    QPushButton* FBtnOk = nullptr;
    bool FAskCommunity = false;
};

// Shows the dialog over AParent. On "Schreiben" ADescription gets the trimmed description,
// ACommunity the community as entered, and the result is true; otherwise both stay as they were.
bool ShowRenameDialog(QWidget* AParent, const QString& APortTitle, QString& ADescription, QString& ACommunity,
                      bool AAskCommunity);

} // namespace Ui
