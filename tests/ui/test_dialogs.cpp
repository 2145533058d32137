// The program's message boxes: the icon says what a message is, the question before measurements
// are dropped keeps them unless the user says otherwise, and a file nobody can open is reported.
#include "ui/dialogs.h"

#include "tests/ui/dialog_test_util.h"
#include "ui/shell_open.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Ui::TDiscardAnswer;
using Ui::TMessageKind;

TEST(MessageBox, TheIconFollowsTheKind)
{
    // Each message kind against the Qt icon its box must show.
    const struct {
        TMessageKind Kind;
        QMessageBox::Icon Icon;
    } cases[] = {
        {TMessageKind::Information, QMessageBox::Information},
        {TMessageKind::Warning, QMessageBox::Warning},
        {TMessageKind::Critical, QMessageBox::Critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        QString text;
        // ShowMessage runs the box modally and returns only once it is closed. The handler is
        // therefore registered before the call, and it accepts the box.
        TestUi::WhenShown<QMessageBox>([&](QMessageBox& ABox) {
            shown = ABox.icon();
            text = ABox.text();
            ABox.accept();
        });
        Ui::TQtDialogs().ShowMessage(nullptr, QStringLiteral("Meldung"), c.Kind);
        EXPECT_EQ(shown, c.Icon);
        EXPECT_EQ(text, QStringLiteral("Meldung"));
    }
}

TEST(MessageBox, DroppingMeasurementsNeedsAYes)
{
    const QString question = QStringLiteral("Verlauf von 12 Messpunkten verwerfen?");
    // How the user leaves the box: a button of that role, or Escape (empty).
    const struct {
        std::optional<QMessageBox::ButtonRole> Role;
        TDiscardAnswer Answer;
    } cases[] = {
        {std::nullopt, TDiscardAnswer::Keep},
        {QMessageBox::NoRole, TDiscardAnswer::Keep},
        {QMessageBox::YesRole, TDiscardAnswer::Discard},
        {QMessageBox::ActionRole, TDiscardAnswer::Export},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Answer));
        QString defaultRole;
        TestUi::WhenShown<QMessageBox>([&](QMessageBox& ABox) {
            EXPECT_EQ(ABox.text(), question);
            EXPECT_EQ(ABox.icon(), QMessageBox::Warning);
            ASSERT_NE(ABox.defaultButton(), nullptr);
            // "Nein" being the default means Enter keeps the measurements.
            EXPECT_EQ(ABox.buttonRole(ABox.defaultButton()), QMessageBox::NoRole) << "\"Nein\" is the default";
            // Escape leaves the box without a button, and this must also count as Keep.
            if (!c.Role) {
                QTest::keyClick(&ABox, Qt::Key_Escape);
                return;
            }
            // Clicks the first button whose role matches the case.
            for (QAbstractButton* button : ABox.buttons()) {
                if (ABox.buttonRole(button) != *c.Role)
                    continue;
                if (*c.Role == QMessageBox::ActionRole) {
                    EXPECT_EQ(button->text(), QStringLiteral("&Exportieren ..."));
                }
                button->click();
                return;
            }
            // No button has that role. The test records a failure and rejects the box so that
            // AskDiscard returns and the loop goes on instead of hanging.
            ADD_FAILURE() << "no button of role " << *c.Role;
            ABox.reject();
        });
        EXPECT_EQ(Ui::TQtDialogs().AskDiscard(nullptr, question), c.Answer);
    }
}

TEST(OpenFile, ReportsWhenNoProgramTakesTheFile)
{
    for (const bool taken : {true, false}) {
        // The shell opener is replaced by one that reports whether a program took the file.
        // OpenFile must return that answer.
        const Ui::TShellOpener previous = Ui::SetShellOpener([taken](const QUrl&) { return taken; });
        EXPECT_EQ(Ui::TQtDialogs().OpenFile(QStringLiteral("/tmp/Tarnwell.ini")), taken);
        // The previous opener is put back so later code uses the one that was set before.
        Ui::SetShellOpener(previous);
    }
}

} // namespace
