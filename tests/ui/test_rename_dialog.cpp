#include "ui/rename_dialog.h"

#include "tests/ui/dialog_test_util.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TestUi::Child;
using Ui::TRenameForm;

const QString Title = QStringLiteral("Gi1/0/1  (Index 10101)  auf  127.0.0.1");
const QString AskCommunityText = QStringLiteral("Bitte die Write-Community eingeben.");

QString Info(const TRenameForm& AForm)
{
    return Child<QLabel>(AForm, "FLblInfo")->text();
}

bool OkEnabled(const TRenameForm& AForm)
{
    return Child<QPushButton>(AForm, "FBtnOk")->isEnabled();
}

TEST(RenameForm, DescriptionLengthCountsUtf8Bytes)
{
    const struct {
        QString Description;
        QString Info;
    } cases[] = {
        {QString(64, QLatin1Char('a')), QString()},
        {QString(32, QChar(0xE4)), QString()},
        {QString(33, QChar(0xE4)), QStringLiteral("Beschreibung zu lang (66 Byte, max. 64).")},
        {QString(22, QChar(0x20AC)), QStringLiteral("Beschreibung zu lang (66 Byte, max. 64).")},
    };
    for (const bool askCommunity : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Description.toStdString());
            TRenameForm form;
            form.Build(Title, askCommunity);
            form.SetInput(c.Description, QStringLiteral("private"));
            EXPECT_EQ(Info(form), c.Info);
            EXPECT_EQ(OkEnabled(form), c.Info.isEmpty());
        }
    }
}

TEST(RenameForm, AliasEditTakesAtMost64Characters)
{
    TRenameForm form;
    form.Build(Title, false);
    form.SetInput(QString(), QString());
    QLineEdit* alias = Child<QLineEdit>(form, "FEdtAlias");
    QTest::keyClicks(alias, QString(70, QLatin1Char('x')));
    EXPECT_EQ(alias->text().size(), 64);
    EXPECT_TRUE(OkEnabled(form));
}

TEST(RenameForm, EmptyCommunityIsReportedBeforeTheLength)
{
    TRenameForm form;
    form.Build(Title, true);
    form.SetInput(QString(33, QChar(0xE4)), QString());
    EXPECT_EQ(Info(form), AskCommunityText);
    EXPECT_FALSE(OkEnabled(form));

    QTest::keyClicks(Child<QLineEdit>(form, "FEdtCommunity"), QStringLiteral("private"));
    EXPECT_EQ(Info(form), QStringLiteral("Beschreibung zu lang (66 Byte, max. 64)."));
    EXPECT_FALSE(OkEnabled(form));

    QLineEdit* alias = Child<QLineEdit>(form, "FEdtAlias");
    alias->setCursorPosition(0);
    QTest::keyClick(alias, Qt::Key_Delete);
    EXPECT_EQ(Info(form), QString());
    EXPECT_TRUE(OkEnabled(form));
}

TEST(RenameForm, FocusGoesWhereTheUserHasToTypeFirst)
{
    const struct {
        bool AskCommunity;
        QString Community;
        const char* Focused;
    } cases[] = {
        {true, QString(), "FEdtCommunity"},
        {true, QStringLiteral("private"), "FEdtAlias"},
        {false, QString(), "FEdtAlias"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Focused);
        TRenameForm form;
        form.Build(Title, c.AskCommunity);
        form.SetInput(QStringLiteral("Uplink"), c.Community);
        ASSERT_NE(form.focusWidget(), nullptr);
        EXPECT_EQ(form.focusWidget()->objectName(), QString::fromLatin1(c.Focused));
    }
}

TEST(RenameForm, CommunityIsMasked)
{
    TRenameForm form;
    form.Build(Title, true);
    QLineEdit* community = Child<QLineEdit>(form, "FEdtCommunity");
    EXPECT_EQ(community->echoMode(), QLineEdit::Password);
    EXPECT_EQ(community->placeholderText(), QStringLiteral("z.B. private"));
    EXPECT_FALSE(community->isHidden());
    EXPECT_EQ(Child<QLabel>(form, "LblCommunity")->text(),
              QStringLiteral("Write-Community (Community mit Schreibrecht):"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("LblV3Note")), nullptr);
}

TEST(RenameForm, SnmpV3ShowsTheNoteInsteadOfTheCommunity)
{
    TRenameForm form;
    form.Build(Title, false);
    form.SetInput(QStringLiteral("Uplink"), QString());
    EXPECT_TRUE(Child<QLineEdit>(form, "FEdtCommunity")->isHidden());
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("LblCommunity")), nullptr);
    EXPECT_EQ(Child<QLabel>(form, "LblV3Note")->text(),
              QStringLiteral("SNMPv3: Es werden Benutzer und Passwörter aus dem Hauptfenster verwendet. Der Benutzer "
                             "benötigt Schreibrechte (VACM write view)."));
    EXPECT_EQ(Info(form), QString());
    EXPECT_TRUE(OkEnabled(form));
    QLabel* title = Child<QLabel>(form, "LblTitle");
    EXPECT_EQ(title->text(), Title);
    EXPECT_TRUE(title->font().bold());
}

TEST(ShowRenameDialog, ConfirmedDescriptionIsTrimmedCommunityKeptAsEntered)
{
    QString description = QStringLiteral("alt");
    QString community;
    TestUi::WhenShown<TRenameForm>([](TRenameForm& AForm) {
        Child<QLineEdit>(AForm, "FEdtAlias")->setText(QStringLiteral("  Uplink Core \t"));
        QTest::keyClicks(Child<QLineEdit>(AForm, "FEdtCommunity"), QStringLiteral(" pri vate "));
        QTest::keyClick(Child<QLineEdit>(AForm, "FEdtAlias"), Qt::Key_Return);
    });
    EXPECT_TRUE(Ui::ShowRenameDialog(nullptr, Title, description, community, true));
    EXPECT_EQ(description, QStringLiteral("Uplink Core"));
    EXPECT_EQ(community, QStringLiteral(" pri vate "));
}

TEST(ShowRenameDialog, EnterDoesNothingWhileTheInputIsRefused)
{
    QString description = QStringLiteral("alt");
    QString community;
    bool stayedOpen = false;
    TestUi::WhenShown<TRenameForm>([&stayedOpen](TRenameForm& AForm) {
        QTest::keyClick(Child<QLineEdit>(AForm, "FEdtAlias"), Qt::Key_Return);
        stayedOpen = AForm.isVisible();
        Child<QPushButton>(AForm, "BtnCancel")->click();
    });
    EXPECT_FALSE(Ui::ShowRenameDialog(nullptr, Title, description, community, true));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(description, QStringLiteral("alt"));
    EXPECT_EQ(community, QString());
}

TEST(ShowRenameDialog, CancelChangesNothing)
{
    QString description = QStringLiteral("alt");
    QString community = QStringLiteral("private");
    TestUi::WhenShown<TRenameForm>([](TRenameForm& AForm) {
        Child<QLineEdit>(AForm, "FEdtAlias")->setText(QStringLiteral("neu"));
        Child<QLineEdit>(AForm, "FEdtCommunity")->setText(QStringLiteral("other"));
        QTest::keyClick(&AForm, Qt::Key_Escape);
    });
    EXPECT_FALSE(Ui::ShowRenameDialog(nullptr, Title, description, community, true));
    EXPECT_EQ(description, QStringLiteral("alt"));
    EXPECT_EQ(community, QStringLiteral("private"));
}

} // namespace
