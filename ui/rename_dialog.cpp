#include "ui/rename_dialog.h"

#include "ui/fixed_dialog.h"
#include "ui/qt_text.h"
#include "ui/text_color.h"
#include "util/text_util.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Ui {

namespace {

constexpr int ClientWidth = 520;
constexpr int ClientHeight = 350;
// ifAlias holds at most 64 octets; the edit limits characters, the check counts UTF-8 bytes.
constexpr int MaxAliasBytes = 64;
constexpr App::TAlphaColor InfoColor = 0xFFB22222;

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

TRenameForm::TRenameForm(QWidget* AParent) : QDialog(AParent) {}

void TRenameForm::Build(const QString& APortTitle, bool AAskCommunity)
{
    FAskCommunity = AAskCommunity;
    MakeFixedDialog(this, QStringLiteral("Interface-Beschreibung ändern"), ClientWidth, ClientHeight);

    QLabel* title = AddLabel(this, APortTitle, 12, 22);
    title->setObjectName(QStringLiteral("LblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    AddLabel(this, QStringLiteral("Neue Beschreibung (ifAlias, max. 64 Zeichen):"), 44, 20);
    FEdtAlias = new QLineEdit(this);
    FEdtAlias->setObjectName(QStringLiteral("FEdtAlias"));
    FEdtAlias->setGeometry(16, 66, width() - 32, 26);
    FEdtAlias->setMaxLength(MaxAliasBytes);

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
    connect(FBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    cancel->setGeometry(width() - 116, height() - 44, 100, 30);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(FEdtAlias, &QLineEdit::textChanged, this, &TRenameForm::ValidateInput);
    connect(FEdtCommunity, &QLineEdit::textChanged, this, &TRenameForm::ValidateInput);
}

void TRenameForm::ValidateInput()
{
    const qsizetype bytes = FEdtAlias->text().toUtf8().size();
    if (FAskCommunity && FEdtCommunity->text().isEmpty())
        FLblInfo->setText(QStringLiteral("Bitte die Write-Community eingeben."));
    else if (bytes <= MaxAliasBytes)
        FLblInfo->clear();
    else
        FLblInfo->setText(QStringLiteral("Beschreibung zu lang (%1 Byte, max. %2).").arg(bytes).arg(MaxAliasBytes));
    FBtnOk->setEnabled(FLblInfo->text().isEmpty());
}

void TRenameForm::SetInput(const QString& ADescription, const QString& ACommunity)
{
    FEdtAlias->setText(ADescription);
    FEdtCommunity->setText(ACommunity);
    ValidateInput();
    if (FAskCommunity && ACommunity.isEmpty())
        FEdtCommunity->setFocus();
    else
        FEdtAlias->setFocus();
}

QString TRenameForm::Description() const
{
    return Q(Util::TrimBlanks(Std(FEdtAlias->text())));
}

QString TRenameForm::Community() const
{
    return FEdtCommunity->text();
}

bool ShowRenameDialog(QWidget* AParent, const QString& APortTitle, QString& ADescription, QString& ACommunity,
                      bool AAskCommunity)
{
    TRenameForm form(AParent);
    form.Build(APortTitle, AAskCommunity);
    form.SetInput(ADescription, ACommunity);
    if (form.exec() != QDialog::Accepted)
        return false;
    ADescription = form.Description();
    ACommunity = form.Community();
    return true;
}

} // namespace Ui
