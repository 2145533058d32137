#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {

// Writes a confirmed description (trimmed) with the write community; calls ADone once the
// device has answered, with true after success.
using TAliasWriter = std::function<void(const QString& ADescription, const QString& ACommunity,
                                        std::function<void(bool ASucceeded)> ADone)>;

// The modal dialog that asks for an interface's new description (ifAlias) and, for SNMP v1/v2c,
// the write community. It stays open while the description is written and after a failed write,
// so that nothing typed is lost. Child widgets carry their field names as object names.
class TRenameForm : public QDialog {
public:
    explicit TRenameForm(QWidget* AParent = nullptr);

    void Build(const QString& APortTitle, bool AAskCommunity, TAliasWriter AWrite);
    // Fills both edits, validates them and puts the focus where the user has to type first.
    void SetInput(const QString& ADescription, const QString& ACommunity);
    // The description without leading and trailing blanks and control characters.
    QString Description() const;
    QString Community() const;

private:
    class TByteLimitValidator;

    void ValidateInput();
    void Write();
    void WriteDone(bool ASucceeded);

    QLineEdit* FEdtAlias = nullptr;
    TByteLimitValidator* FAliasLimit = nullptr;
    QLineEdit* FEdtCommunity = nullptr;
    QLabel* FLblCount = nullptr;
    QLabel* FLblInfo = nullptr;
    QPushButton* FBtnOk = nullptr;
    bool FAskCommunity = false;
    // The user has typed into one of the edits; until then a missing community is not scolded.
    bool FEdited = false;
    bool FWriting = false;
    TAliasWriter FWrite;
};

// Shows the dialog over AParent. After a successful write ADescription holds the trimmed
// description, ACommunity the community as entered, and the result is true; otherwise both
// stay as they were.
bool ShowRenameDialog(QWidget* AParent, const QString& APortTitle, QString& ADescription, QString& ACommunity,
                      bool AAskCommunity, TAliasWriter AWrite);

} // namespace Ui
