/*
 * Dialog that edits an interface description under a UTF-8 byte limit and writes it through a
 * caller-supplied writer with a completion callback. Build must run before SetInput, since
 * SetInput uses the edits and validator that Build creates. ValidateInput recomputes the byte
 * count, the info text and the OK state after every change, and keeps the validator's accepted
 * size in step. Write locks the inputs and calls FWrite, and WriteDone either accepts or unlocks
 * them again. ShowRenameDialog runs Build, SetInput and exec, and copies the results back on
 * acceptance.
 */
#include "ui/rename_dialog.h"

#include "ui/fixed_dialog.h"
#include "ui/qt_text.h"
#include "ui/text_color.h"
#include "util/text_util.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace Ui {

namespace {

constexpr int RenameDialogWidth = 520;
constexpr int RenameDialogHeight = 350;
// ifAlias is a DisplayString of at most 64 octets: the edit and the count go by UTF-8 bytes.
constexpr int MaxAliasBytes = 64;
constexpr int CountWidth = 110;
constexpr App::TAlphaColor InfoColor = 0xFFB22222;

// Label spanning the dialog's width less 16 on each side, word-wrapped.
QLabel* AddLabel(QWidget* AParent, const QString& AText, int ATop, int AHeight)
{
    auto* label = new QLabel(AText, AParent);
    // Texts from devices and settings files are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(16, ATop, AParent->width() - 32, AHeight);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Limits an edit to a number of UTF-8 bytes as a length limit in characters would: what is
// typed or pasted beyond it is cut off at its end, and a longer text that was put in from
// outside can still be shortened.
class TRenameForm::TByteLimitValidator : public QValidator {
public:
    TByteLimitValidator(int AMaxBytes, QObject* AParent) : QValidator(AParent), FMaxBytes(AMaxBytes) {}

    // The size of the text the edit holds now; a change may not grow a text beyond the limit.
    void SetAccepted(qsizetype ABytes) { FAccepted = ABytes; }

    State validate(QString& AInput, int& APos) const override
    {
        // The cap is the larger of the limit and the current size. A text of 80 bytes set from a
        // device gives 80, so it can be shortened but not grown; a text of 50 bytes gives 64.
        const qsizetype allowed = std::max<qsizetype>(FMaxBytes, FAccepted);
        // The cursor stands behind what was just inserted: drop from there, whole code points.
        while (AInput.toUtf8().size() > allowed && APos > 0) {
            const int width =
                APos >= 2 && AInput[APos - 1].isLowSurrogate() && AInput[APos - 2].isHighSurrogate() ? 2 : 1;
            AInput.remove(APos - width, width);
            APos -= width;
        }
        return Acceptable;
    }

private:
    int FMaxBytes;
    // Zero until SetAccepted, so until then the limit alone counts.
    qsizetype FAccepted = 0;
};

TRenameForm::TRenameForm(QWidget* AParent) : QDialog(AParent) {}

void TRenameForm::Build(const QString& APortTitle, bool AAskCommunity, TAliasWriter AWrite)
{
    FWrite = std::move(AWrite);
    FAskCommunity = AAskCommunity;
    MakeFixedDialog(this, QStringLiteral("Interface-Beschreibung ändern"), RenameDialogWidth, RenameDialogHeight);

    QLabel* title = AddLabel(this, APortTitle, 12, 22);
    title->setObjectName(QStringLiteral("LblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    QLabel* caption =
        AddLabel(this, QStringLiteral("Neue Beschreibung (ifAlias, max. %1 Byte):").arg(MaxAliasBytes), 44, 20);
    caption->setObjectName(QStringLiteral("LblAlias"));
    // The caption is narrowed to leave room for the byte count at its right.
    caption->resize(caption->width() - CountWidth, caption->height());
    FLblCount = AddLabel(this, QString(), 44, 20);
    FLblCount->setObjectName(QStringLiteral("FLblCount"));
    FLblCount->setGeometry(width() - 16 - CountWidth, 44, CountWidth, 20);
    FLblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FEdtAlias = new QLineEdit(this);
    FEdtAlias->setObjectName(QStringLiteral("FEdtAlias"));
    FEdtAlias->setGeometry(16, 66, width() - 32, 26);
    FAliasLimit = new TByteLimitValidator(MaxAliasBytes, FEdtAlias);
    FEdtAlias->setValidator(FAliasLimit);

    // Created in both modes so that FEdtCommunity is never null; for SNMPv3 it is only hidden.
    FEdtCommunity = new QLineEdit(this);
    FEdtCommunity->setObjectName(QStringLiteral("FEdtCommunity"));
    FEdtCommunity->setGeometry(16, 126, width() - 32, 26);
    FEdtCommunity->setEchoMode(QLineEdit::Password);
    FEdtCommunity->setPlaceholderText(QStringLiteral("z.B. private"));
    if (AAskCommunity) {
        AddLabel(this, QStringLiteral("Write-Community (Community mit Schreibrecht):"), 104, 20)
            ->setObjectName(QStringLiteral("LblCommunity"));
    } else {
        FEdtCommunity->hide();
        AddLabel(this,
                 QStringLiteral("SNMPv3: Es werden Benutzer und Passwörter aus dem Hauptfenster verwendet. "
                                "Der Benutzer benötigt Schreibrechte (VACM write view)."),
                 104, 50)
            ->setObjectName(QStringLiteral("LblV3Note"));
    }

    AddLabel(this,
             QStringLiteral("Der Wert wird per SNMP SET auf das Gerät geschrieben. Auf vielen Geräten muss die "
                            "Konfiguration danach gespeichert werden (z.B. \"write memory\" / \"copy running-config "
                            "startup-config\"), damit die Änderung einen Neustart übersteht."),
             162, 92);

    FLblInfo = AddLabel(this, QString(), 258, 22);
    FLblInfo->setObjectName(QStringLiteral("FLblInfo"));
    SetTextColor(FLblInfo, InfoColor);

    FBtnOk = new QPushButton(QStringLiteral("Schreiben"), this);
    FBtnOk->setObjectName(QStringLiteral("FBtnOk"));
    FBtnOk->setGeometry(width() - 236, height() - 44, 110, 30);
    FBtnOk->setDefault(true);
    connect(FBtnOk, &QPushButton::clicked, this, &TRenameForm::Write);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    cancel->setGeometry(width() - 116, height() - 44, 100, 30);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // textChanged also fires on setText, while textEdited fires only on user edits. FEdited is set
    // from those, so the missing-community hint appears only after the user has typed.
    connect(FEdtAlias, &QLineEdit::textChanged, this, &TRenameForm::ValidateInput);
    connect(FEdtCommunity, &QLineEdit::textChanged, this, &TRenameForm::ValidateInput);
    for (QLineEdit* edit : {FEdtAlias, FEdtCommunity})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            FEdited = true;
            ValidateInput();
        });
}

void TRenameForm::ValidateInput()
{
    // Counts the untrimmed text, which is what the edit holds.
    const qsizetype bytes = FEdtAlias->text().toUtf8().size();
    // Keeps the cap at the current size: an 80-byte device text shortened to 70 can no longer grow
    // back to 80.
    FAliasLimit->SetAccepted(bytes);
    FLblCount->setText(QStringLiteral("%1/%2 Byte").arg(bytes).arg(MaxAliasBytes));
    // An empty community only blocks writing when the dialog asks for one.
    const bool noCommunity = FAskCommunity && FEdtCommunity->text().isEmpty();
    if (noCommunity)
        FLblInfo->setText(FEdited ? QStringLiteral("Bitte die Write-Community eingeben.") : QString());
    else if (bytes <= MaxAliasBytes)
        FLblInfo->clear();
    else
        FLblInfo->setText(QStringLiteral("Beschreibung zu lang (%1 Byte, max. %2).").arg(bytes).arg(MaxAliasBytes));
    // OK stays off while a write runs, while the community is missing, or while the text is too
    // long.
    FBtnOk->setEnabled(!FWriting && !noCommunity && bytes <= MaxAliasBytes);
}

void TRenameForm::SetInput(const QString& ADescription, const QString& ACommunity)
{
    // A device may hold a longer description than it lets anybody write; it is shown whole.
    FAliasLimit->SetAccepted(ADescription.toUtf8().size());
    FEdtAlias->setText(ADescription);
    FEdtCommunity->setText(ACommunity);
    ValidateInput();
    // Focus goes to the community field when it is asked for and still empty, since writing cannot
    // start without it.
    if (FAskCommunity && ACommunity.isEmpty())
        FEdtCommunity->setFocus();
    else
        FEdtAlias->setFocus();
}

void TRenameForm::Write()
{
    // Guards against a second click starting another write before the first has answered.
    if (FWriting)
        return;
    FWriting = true;
    FEdtAlias->setEnabled(false);
    FEdtCommunity->setEnabled(false);
    // With FWriting set, this disables OK for the duration of the write.
    ValidateInput();
    // The answer may come after the user has closed the dialog.
    FWrite(Description(), Community(), [self = QPointer<TRenameForm>(this)](bool ASucceeded) {
        if (self)
            self->WriteDone(ASucceeded);
    });
}

void TRenameForm::WriteDone(bool ASucceeded)
{
    FWriting = false;
    if (ASucceeded) {
        // Ends exec with Accepted, so ShowRenameDialog copies the values back.
        accept();
        return;
    }
    // After a failure the inputs are unlocked and ValidateInput restores the OK state.
    FEdtAlias->setEnabled(true);
    FEdtCommunity->setEnabled(true);
    ValidateInput();
    // A refused write is most often the community's fault.
    QLineEdit* suspect = FAskCommunity ? FEdtCommunity : FEdtAlias;
    suspect->setFocus();
    suspect->selectAll();
}

QString TRenameForm::Description() const
{
    // Leading and trailing blanks are trimmed through a std::string round trip; this trimmed text
    // is both written and returned.
    return Q(Util::TrimBlanks(Std(FEdtAlias->text())));
}

QString TRenameForm::Community() const
{
    return FEdtCommunity->text();
}

bool ShowRenameDialog(QWidget* AParent, const QString& APortTitle, QString& ADescription, QString& ACommunity,
                      bool AAskCommunity, TAliasWriter AWrite)
{
    // A stack object for the modal run; Build precedes SetInput because SetInput needs the
    // widgets.
    TRenameForm form(AParent);
    form.Build(APortTitle, AAskCommunity, std::move(AWrite));
    form.SetInput(ADescription, ACommunity);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The in/out parameters change only on acceptance; after a cancel they keep the caller's
    // values.
    ADescription = form.Description();
    ACommunity = form.Community();
    return true;
}

} // namespace Ui
