/*
 * Tests the interface description dialog: TRenameForm is built with a title and whether to ask for
 * a write community, filled by SetInput, and checked through its children found by object name.
 * The description limit is 64 bytes of UTF-8, not 64 characters; it is enforced both by a message
 * and while typing. ShowRenameDialog runs the form and hands description and community to a writer
 * with a completion function. Only a successful completion copies both back into the caller's
 * strings. Each test registers its actions with WhenShown before the blocking call.
 */
#include "ui/rename_dialog.h"

#include "tests/ui/dialog_test_util.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using TestUi::Child;
using Ui::TRenameForm;

// Compared verbatim with LblTitle, so the label must show the title exactly as passed.
const QString Title = QStringLiteral("Gi1/0/1  (Index 10101)  auf  127.0.0.1");
// The message shown once the community field has been edited and is left empty.
const QString AskCommunityText = QStringLiteral("Bitte die Write-Community eingeben.");

QString Info(const TRenameForm& AForm)
{
    return Child<QLabel>(AForm, "FLblInfo")->text();
}

bool OkEnabled(const TRenameForm& AForm)
{
    return Child<QPushButton>(AForm, "FBtnOk")->isEnabled();
}

// Types the text key by key; QTest's own typing knows only ASCII.
void Type(QWidget* AWidget, const QString& AText)
{
    // One key event per character, carrying the character as its text, so the line edit applies
    // its input limit keystroke by keystroke, as when a user types.
    for (const QChar c : AText)
        QTest::sendKeyEvent(QTest::Click, AWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// For dialogs that must not write.
void NoWrite(const QString&, const QString&, const std::function<void(bool)>&)
{
    // Passed as the writer where nothing may be written: a call fails the test, and the completion
    // is never called.
    ADD_FAILURE() << "written";
}

// 64 ASCII letters are 64 bytes and fit. 32 'ä' at two bytes each are 64 and fit. 33 'ä' make 66,
// and so do 22 '€' at three bytes each. OK is enabled exactly when Info is empty, both with the
// community field (filled with private) and without it.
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
            form.Build(Title, askCommunity, {});
            form.SetInput(c.Description, QStringLiteral("private"));
            EXPECT_EQ(Info(form), c.Info);
            EXPECT_EQ(OkEnabled(form), c.Info.isEmpty());
        }
    }
}

// Typing stops at 64 bytes, and the counter shows UTF-8 bytes. 40 'ä' keep 32 (64 bytes). 30 '€'
// keep 21 (63 bytes), since a 22nd would make 66. The kept text is always the first Kept
// characters typed, and OK stays enabled because no community is asked for.
TEST(RenameForm, AliasEditTakesAtMost64BytesAndCountsThemWhileTyping)
{
    const struct {
        QString Typed;
        qsizetype Kept;   // characters
        const char* Count;
    } cases[] = {
        {QStringLiteral("ab"), 2, "2/64 Byte"},
        {QString(3, QChar(0xE4)), 3, "6/64 Byte"},
        {QString(70, QLatin1Char('x')), 64, "64/64 Byte"},
        {QString(40, QChar(0xE4)), 32, "64/64 Byte"},
        {QString(30, QChar(0x20AC)), 21, "63/64 Byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Count);
        TRenameForm form;
        form.Build(Title, false, {});
        form.SetInput(QString(), QString());
        // Empty input counts zero bytes before any key is pressed.
        EXPECT_EQ(Child<QLabel>(form, "FLblCount")->text(), QStringLiteral("0/64 Byte"));
        QLineEdit* alias = Child<QLineEdit>(form, "FEdtAlias");
        Type(alias, c.Typed);
        EXPECT_EQ(alias->text(), c.Typed.left(c.Kept));
        EXPECT_EQ(Child<QLabel>(form, "FLblCount")->text(), QString::fromLatin1(c.Count));
        EXPECT_TRUE(OkEnabled(form));
    }
}

TEST(RenameForm, AFullDescriptionTakesNoMoreButCanBeShortened)
{
    TRenameForm form;
    form.Build(Title, false, {});
    // A device may hold more than it lets anybody write.
    form.SetInput(QString(33, QChar(0xE4)), QString());
    QLineEdit* alias = Child<QLineEdit>(form, "FEdtAlias");
    alias->setCursorPosition(5);
    QTest::keyClicks(alias, QStringLiteral("x"));
    // Inserting into a text already over the limit is refused, so the x does not appear and the
    // count still shows 66.
    EXPECT_EQ(alias->text(), QString(33, QChar(0xE4)));
    EXPECT_EQ(Child<QLabel>(form, "FLblCount")->text(), QStringLiteral("66/64 Byte"));
    QTest::keyClick(alias, Qt::Key_Backspace);
    // Backspace at position 5 removes one 'ä', leaving 64 bytes; the message clears and OK is
    // enabled.
    EXPECT_EQ(alias->text(), QString(32, QChar(0xE4)));
    EXPECT_EQ(Info(form), QString());
    EXPECT_TRUE(OkEnabled(form));
    // The label states the limit in bytes.
    EXPECT_EQ(Child<QLabel>(form, "LblAlias")->text(), QStringLiteral("Neue Beschreibung (ifAlias, max. 64 Byte):"));
}

TEST(RenameForm, AMissingCommunityIsNamedOnlyOnceTheUserTypes)
{
    TRenameForm form;
    form.Build(Title, true, {});
    form.SetInput(QString(33, QChar(0xE4)), QString());
    // SetInput alone, with an empty community, shows no message yet but still keeps OK off.
    EXPECT_EQ(Info(form), QString()) << "nothing typed yet";
    EXPECT_FALSE(OkEnabled(form));

    QLineEdit* community = Child<QLineEdit>(form, "FEdtCommunity");
    QTest::keyClicks(community, QStringLiteral("p"));
    QTest::keyClick(community, Qt::Key_Backspace);
    // After typing p and deleting it the field is empty again, and only now is the missing
    // community named.
    EXPECT_EQ(Info(form), AskCommunityText);
    EXPECT_FALSE(OkEnabled(form));

    QTest::keyClicks(community, QStringLiteral("private"));
    // With a community present, the over-long description is reported instead.
    EXPECT_EQ(Info(form), QStringLiteral("Beschreibung zu lang (66 Byte, max. 64)."));
    EXPECT_FALSE(OkEnabled(form));

    QLineEdit* alias = Child<QLineEdit>(form, "FEdtAlias");
    alias->setCursorPosition(0);
    // Deleting the first character leaves 32 'ä', which is exactly 64 bytes.
    QTest::keyClick(alias, Qt::Key_Delete);
    EXPECT_EQ(Info(form), QString());
    EXPECT_TRUE(OkEnabled(form));
}

// Focus goes to the community field only when one is asked for and it is empty; otherwise it goes
// to the description.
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
        form.Build(Title, c.AskCommunity, {});
        form.SetInput(QStringLiteral("Uplink"), c.Community);
        ASSERT_NE(form.focusWidget(), nullptr);
        EXPECT_EQ(form.focusWidget()->objectName(), QString::fromLatin1(c.Focused));
    }
}

TEST(RenameForm, CommunityIsMasked)
{
    TRenameForm form;
    form.Build(Title, true, {});
    QLineEdit* community = Child<QLineEdit>(form, "FEdtCommunity");
    // Password echo keeps the typed community off the screen.
    EXPECT_EQ(community->echoMode(), QLineEdit::Password);
    EXPECT_EQ(community->placeholderText(), QStringLiteral("z.B. private"));
    EXPECT_FALSE(community->isHidden());
    EXPECT_EQ(Child<QLabel>(form, "LblCommunity")->text(),
              QStringLiteral("Write-Community (Community mit Schreibrecht):"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("LblV3Note")), nullptr);
}

// Built without asking for a community: the edit is hidden, its label is not created at all, and a
// note about the main window's users and passwords takes its place. OK is enabled with only a
// description.
TEST(RenameForm, SnmpV3ShowsTheNoteInsteadOfTheCommunity)
{
    TRenameForm form;
    form.Build(Title, false, {});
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

// Blanks and tabs at both ends of the description are trimmed before the writer gets it, while the
// community goes through exactly as typed, inner and outer spaces included. Return in the
// description edit confirms.
TEST(ShowRenameDialog, ConfirmedDescriptionIsWrittenTrimmedCommunityAsEntered)
{
    QString description = QStringLiteral("alt");
    QString community;
    QStringList written;
    TestUi::WhenShown<TRenameForm>([](TRenameForm& AForm) {
        Child<QLineEdit>(AForm, "FEdtAlias")->setText(QStringLiteral("  Uplink Core \t"));
        QTest::keyClicks(Child<QLineEdit>(AForm, "FEdtCommunity"), QStringLiteral(" pri vate "));
        QTest::keyClick(Child<QLineEdit>(AForm, "FEdtAlias"), Qt::Key_Return);
    });
    EXPECT_TRUE(Ui::ShowRenameDialog(nullptr, Title, description, community, true,
                                     [&](const QString& ADescription, const QString& ACommunity,
                                         const std::function<void(bool)>& ADone) {
                                         written << ADescription << ACommunity;
                                         ADone(true);
                                     }));
    // After ADone(true) both values land in the caller's strings and the call returns true.
    EXPECT_EQ(written, QStringList({QStringLiteral("Uplink Core"), QStringLiteral(" pri vate ")}));
    EXPECT_EQ(description, QStringLiteral("Uplink Core"));
    EXPECT_EQ(community, QStringLiteral(" pri vate "));
}

TEST(ShowRenameDialog, AFailedWriteKeepsTheDialogOpenWithWhatWasTyped)
{
    QString description = QStringLiteral("alt");
    QString community;
    std::vector<std::function<void(bool)>> writes;
    // Stores each completion instead of answering, so the test decides when and how the device
    // answers.
    const Ui::TAliasWriter writer = [&](const QString&, const QString&, std::function<void(bool)> ADone) {
        writes.push_back(std::move(ADone));
    };
    TestUi::WhenShown<TRenameForm>([&](TRenameForm& AForm) {
        QLineEdit* alias = Child<QLineEdit>(AForm, "FEdtAlias");
        QLineEdit* communityEdit = Child<QLineEdit>(AForm, "FEdtCommunity");
        alias->setText(QStringLiteral("Uplink Nord"));
        communityEdit->setText(QStringLiteral("falsch"));
        Child<QPushButton>(AForm, "FBtnOk")->click();
        ASSERT_EQ(writes.size(), 1u);
        // While the device answers, nothing can be changed or written twice.
        EXPECT_FALSE(alias->isEnabled());
        EXPECT_FALSE(communityEdit->isEnabled());
        EXPECT_FALSE(OkEnabled(AForm));
        EXPECT_TRUE(Child<QPushButton>(AForm, "BtnCancel")->isEnabled());

        // A failed answer re-enables the edits and OK, keeps the typed text and puts focus on the
        // community, and the dialog stays open for another try.
        writes[0](false);
        EXPECT_TRUE(AForm.isVisible());
        EXPECT_EQ(alias->text(), QStringLiteral("Uplink Nord"));
        EXPECT_EQ(communityEdit->text(), QStringLiteral("falsch"));
        EXPECT_TRUE(alias->isEnabled());
        EXPECT_TRUE(OkEnabled(AForm));
        EXPECT_EQ(AForm.focusWidget(), communityEdit) << "the community is the usual suspect";

        communityEdit->setText(QStringLiteral("private"));
        Child<QPushButton>(AForm, "FBtnOk")->click();
        ASSERT_EQ(writes.size(), 2u);
        // The second, successful answer closes the dialog, so the caller receives the second
        // community.
        writes[1](true);
    });
    EXPECT_TRUE(Ui::ShowRenameDialog(nullptr, Title, description, community, true, writer));
    EXPECT_EQ(description, QStringLiteral("Uplink Nord"));
    EXPECT_EQ(community, QStringLiteral("private"));
}

TEST(ShowRenameDialog, CancelWhileWritingClosesTheDialog)
{
    QString description = QStringLiteral("alt");
    QString community = QStringLiteral("private");
    std::function<void(bool)> pending;
    TestUi::WhenShown<TRenameForm>([](TRenameForm& AForm) {
        Child<QLineEdit>(AForm, "FEdtAlias")->setText(QStringLiteral("neu"));
        Child<QPushButton>(AForm, "FBtnOk")->click();
        Child<QPushButton>(AForm, "BtnCancel")->click();
    });
    // Cancel during a pending write closes the dialog with false and leaves the description as it
    // was.
    EXPECT_FALSE(Ui::ShowRenameDialog(nullptr, Title, description, community, true,
                                      [&](const QString&, const QString&, std::function<void(bool)> ADone) {
                                          pending = std::move(ADone);
                                      }));
    EXPECT_EQ(description, QStringLiteral("alt"));
    // Checks that the write really started before Cancel; an empty std::function would throw when
    // called.
    ASSERT_TRUE(pending);
    pending(true);   // the answer that arrives after the dialog has gone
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
    // A community is asked for but empty, so OK is off. Return must neither close the dialog nor
    // write, and Cancel then ends it with false.
    EXPECT_FALSE(Ui::ShowRenameDialog(nullptr, Title, description, community, true, NoWrite));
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
        // Escape closes the dialog like Cancel; the edits made in the form reach neither string.
        QTest::keyClick(&AForm, Qt::Key_Escape);
    });
    EXPECT_FALSE(Ui::ShowRenameDialog(nullptr, Title, description, community, true, NoWrite));
    EXPECT_EQ(description, QStringLiteral("alt"));
    EXPECT_EQ(community, QStringLiteral("private"));
}

} // namespace
