/*
 * Tests the settings form and the EditOptions call that runs it. The fixture builds a form with a
 * configuration path and then loads options that differ from the defaults in every field, in that
 * order. Each test works the form's widgets, found by object name through Child, and reads the
 * outcome back either with GetValues or from the widgets themselves. The EditOptions tests
 * register their actions with WhenShown before calling EditOptions, because that call only returns
 * once the modal dialog has been closed.
 */
#include "ui/settings_dialog.h"

#include "app/theme/app_theme.h"
#include "tests/ui/dialog_test_util.h"
#include "ui/elided_label.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace {

using App::TAppOptions;
using App::TAppSkin;
using App::TCsvSeparator;
using TestUi::Child;
using Ui::TSettingsForm;

// Differs from the defaults in every field.
TAppOptions Edited()
{
    // Starts from a default-constructed value and overrides each field, so a field that SetValues
    // or GetValues skips makes the round trip in ShowsAndReadsBackEveryField fail.
    TAppOptions options;
    options.TimeoutMs = 3000;
    options.Retries = 3;
    options.MaxRepetitions = 50;
    options.HistorySize = 120;
    options.WarnPct = 60;
    options.AlarmPct = 90;
    options.AutoStart = true;
    // Recording off leaves the keeping-time spin boxes disabled, which
    // TheKeepingTimesFollowTheRecordingSwitch relies on.
    options.Record = false;
    options.RecordRawDays = 3;
    // Thirty minute-days against three raw days leaves room for the raw days to overtake it later
    // (40 in that test).
    options.RecordMinuteDays = 30;
    options.CsvSeparator = TCsvSeparator::csvTab;
    // A skin other than the default, so DefaultsResetEverythingButTheSkin can see that the
    // defaults button leaves it alone.
    options.Skin = TAppSkin::skDarkBlue;
    options.AlarmSeconds = 120;
    // Alarm utilisation off keeps its seconds spin box disabled until SpinRangesAndSteps switches
    // it on.
    options.AlarmUtilisation = false;
    options.AlarmErrors = false;
    options.AlarmDown = false;
    options.AlarmSilent = false;
    options.CloseToTray = true;
    return options;
}

class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path only ends up in the LblPath label. A fresh TSettingsForm per test comes from
        // gtest building a new fixture for each test.
        FForm.Build(QStringLiteral("/home/nutzer/.config/Tarnwell.ini"));
        FForm.SetValues(Edited());
    }

    // Looks up a spin box by object name; the fixture's tests all go through this helper for the
    // numeric fields.
    QSpinBox* Spin(const char* AName) { return Child<QSpinBox>(FForm, AName); }

    TSettingsForm FForm;
};

TEST_F(SettingsDialog, ShowsAndReadsBackEveryField)
{
    TAppOptions read;
    FForm.GetValues(read);
    // Needs operator== on TAppOptions; every field of Edited() must survive SetValues followed by
    // GetValues.
    EXPECT_EQ(read, Edited());
    // The combo boxes show German texts, so the enum values are checked through their visible
    // entries.
    EXPECT_EQ(Child<QComboBox>(FForm, "FCbCsv")->currentText(), QStringLiteral("Tabulator"));
    EXPECT_EQ(Child<QComboBox>(FForm, "FCbSkin")->currentText(), QStringLiteral("Dunkel \u2013 blaue Akzente"));
}

TEST_F(SettingsDialog, DefaultsResetEverythingButTheSkin)
{
    // Clicking BtnDefaults fills the widgets with the default values but does not close or accept
    // the dialog.
    Child<QPushButton>(FForm, "BtnDefaults")->click();

    EXPECT_EQ(Spin("FSpTimeout")->value(), 1500);
    EXPECT_EQ(Spin("FSpRetries")->value(), 1);
    EXPECT_EQ(Spin("FSpBulk")->value(), 25);
    EXPECT_EQ(Spin("FSpHistory")->value(), 3600);
    EXPECT_EQ(Spin("FSpWarn")->value(), 50);
    EXPECT_EQ(Spin("FSpAlarm")->value(), 80);
    EXPECT_FALSE(Child<QCheckBox>(FForm, "FChkAutoStart")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(FForm, "FChkRecord")->isChecked());
    EXPECT_EQ(Spin("FSpRawDays")->value(), 7);
    EXPECT_EQ(Spin("FSpMinuteDays")->value(), 400);
    EXPECT_EQ(Child<QComboBox>(FForm, "FCbCsv")->currentText(), QStringLiteral("Semikolon ( ; )"));
    EXPECT_EQ(Child<QComboBox>(FForm, "FCbSkin")->currentText(), QStringLiteral("Dunkel \u2013 blaue Akzente"));
    // A result of 0 means the dialog was neither accepted nor finished with a code by the button.
    EXPECT_EQ(FForm.result(), 0) << "the dialog stays open";
}

TEST_F(SettingsDialog, YellowRaisesRedButLoweringItDoesNot)
{
    QSpinBox* warn = Spin("FSpWarn");
    QSpinBox* alarm = Spin("FSpAlarm");
    warn->setValue(50);
    alarm->setValue(80);

    // Raising the warning level to 90 above the alarm level of 80 pushes the alarm up to 90.
    warn->setValue(90);
    EXPECT_EQ(alarm->value(), 90);
    // Lowering the warning level to 20 leaves the alarm level at 90.
    warn->setValue(20);
    EXPECT_EQ(alarm->value(), 90);

    // The same through the keyboard.
    alarm->setValue(20);
    // With both at 20, one Up key moves the warning level to 21, and the alarm level follows to 21
    // as well.
    QTest::keyClick(warn, Qt::Key_Up);
    EXPECT_EQ(warn->value(), 21);
    EXPECT_EQ(alarm->value(), 21);
}

TEST_F(SettingsDialog, TheKeepingTimesFollowTheRecordingSwitchAndMinutesOutlastSamples)
{
    auto* record = Child<QCheckBox>(FForm, "FChkRecord");
    // Edited() has Record false, so the form starts with the keeping times disabled.
    EXPECT_FALSE(Spin("FSpRawDays")->isEnabled()) << "recording is off in the edited options";
    record->setChecked(true);
    EXPECT_TRUE(Spin("FSpRawDays")->isEnabled());
    EXPECT_TRUE(Spin("FSpMinuteDays")->isEnabled());
    // 40 raw days exceed the 30 minute-days from Edited(), so the minute-days box is raised to 40.
    Spin("FSpRawDays")->setValue(40);
    EXPECT_EQ(Spin("FSpMinuteDays")->value(), 40) << "minutes are kept at least as long as the samples";
}

TEST_F(SettingsDialog, RedBelowYellowIsStoredAsYellow)
{
    Spin("FSpWarn")->setValue(50);
    // An alarm level of 30 under the warning level of 50 is not corrected in the widgets.
    Spin("FSpAlarm")->setValue(30);
    EXPECT_EQ(Spin("FSpAlarm")->value(), 30) << "the dialog itself lets it stand";
    TAppOptions read;
    // GetValues stores the alarm level as at least the warning level: 30 against 50 gives 50.
    FForm.GetValues(read);
    EXPECT_EQ(read.WarnPct, 50);
    EXPECT_EQ(read.AlarmPct, 50);
}

TEST_F(SettingsDialog, NoSkinSelectedGivesTheFirstSkin)
{
    // Index -1 clears the selection; GetValues then falls back to skLight.
    Child<QComboBox>(FForm, "FCbSkin")->setCurrentIndex(-1);
    TAppOptions read;
    FForm.GetValues(read);
    EXPECT_EQ(read.Skin, TAppSkin::skLight);
}

// One spin box's expected minimum, maximum and single Up-key step.
struct TSpinCase {
    const char* Name;
    int Minimum;
    int Maximum;
    int Step;
};

TEST_F(SettingsDialog, SpinRangesAndSteps)
{
    const TSpinCase cases[] = {
        {"FSpTimeout", 200, 30000, 100}, {"FSpRetries", 0, 5, 1},   {"FSpBulk", 5, 100, 1},
        {"FSpHistory", 60, 86400, 60},   {"FSpWarn", 1, 100, 1},    {"FSpAlarm", 1, 100, 1},
        {"FSpAlarmSeconds", 0, 3600, 5},
    };
    // FSpAlarmSeconds is only enabled while its switch is on, and Edited() turned the switch off;
    // a disabled box would take no key step.
    Child<QCheckBox>(FForm, "FChkAlarmUtil")->setChecked(true);   // its seconds follow the switch
    for (const TSpinCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QSpinBox* spin = Spin(c.Name);
        EXPECT_EQ(spin->minimum(), c.Minimum);
        EXPECT_EQ(spin->maximum(), c.Maximum);
        // From the minimum, one Up key must add exactly Step, for example 200 + 100 = 300 for
        // FSpTimeout. A value one past the maximum must be clamped to the maximum, 30001 becoming
        // 30000.
        spin->setValue(c.Minimum);
        QTest::keyClick(spin, Qt::Key_Up);
        EXPECT_EQ(spin->value(), c.Minimum + c.Step);
        spin->setValue(c.Maximum + 1);
        EXPECT_EQ(spin->value(), c.Maximum);
    }
}

TEST_F(SettingsDialog, LongPathStaysOnOneLineAndIsCut)
{
    // Twenty copies of a 23-character folder name make a path far wider than the form.
    const QString path = QStringLiteral("/home/nutzer/") + QStringLiteral("sehr-langer-ordnername/").repeated(20) +
                         QStringLiteral("Tarnwell.ini");
    TSettingsForm form;
    form.Build(path);
    auto* label = Child<Ui::TElidedLabel>(form, "LblPath");
    EXPECT_EQ(label->text(), QStringLiteral("Gespeichert in: ") + path);
    EXPECT_FALSE(label->wordWrap());
    // The label spans the form's 1000-pixel width less 16 pixels on each side, 968 pixels, in a
    // single 22-pixel row at y 624.
    EXPECT_EQ(label->geometry(), QRect(16, 624, 1000 - 32, 22));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor::fromRgba(App::SecondaryTextColor()));
}

TEST_F(SettingsDialog, EveryFieldHasItsOwnMnemonic)
{
    // Recording on enables the keeping-time boxes; a disabled widget could not take the focus for
    // Alt+H and Alt+N.
    Child<QCheckBox>(FForm, "FChkRecord")->setChecked(true);   // the keeping times take focus
    FForm.show();
    FForm.activateWindow();
    // Alt shortcuts only reach the active window, so the test stops here if the form never becomes
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FForm));
    // Seventeen fields, each with the letter that must move the focus to it.
    const std::pair<Qt::Key, const char*> fields[] = {
        {Qt::Key_Z, "FSpTimeout"}, {Qt::Key_W, "FSpRetries"}, {Qt::Key_B, "FSpBulk"},
        {Qt::Key_V, "FSpHistory"}, {Qt::Key_G, "FSpWarn"},    {Qt::Key_R, "FSpAlarm"},
        {Qt::Key_A, "FChkAutoStart"}, {Qt::Key_M, "FChkRecord"}, {Qt::Key_H, "FSpRawDays"},
        {Qt::Key_N, "FSpMinuteDays"}, {Qt::Key_T, "FCbCsv"}, {Qt::Key_S, "FCbSkin"},
        {Qt::Key_U, "FChkAlarmUtil"}, {Qt::Key_F, "FChkAlarmErrors"}, {Qt::Key_I, "FChkAlarmDown"},
        {Qt::Key_C, "FChkAlarmSilent"}, {Qt::Key_L, "FChkCloseToTray"},
    };
    for (const auto& [key, field] : fields) {
        // Alt plus the letter goes to the form; a label moves the focus to its buddy, and a check
        // box takes the focus itself.
        QTest::keyClick(&FForm, key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), Child<QWidget>(FForm, field)) << field;
    }
    std::set<QKeySequence> keys;
    for (const QWidget* widget : FForm.findChildren<QWidget*>()) {
        QString text;
        // Only labels with a buddy and buttons (check boxes included) are counted, since these are
        // what a mnemonic can act on.
        if (const auto* label = qobject_cast<const QLabel*>(widget); label != nullptr && label->buddy() != nullptr)
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        if (!mnemonic.isEmpty()) {
            // A repeated mnemonic fails the insert and names the text that repeats it.
            EXPECT_TRUE(keys.insert(mnemonic).second) << text.toStdString();
        }
    }
    // 17 fields plus "Standardwerte" gives 18. Any further label or button with a mnemonic, the OK
    // and cancel buttons included, would raise the count.
    EXPECT_EQ(keys.size(), std::size(fields) + 1) << "the fields and \"Standardwerte\"";
    QTest::keyClick(&FForm, Qt::Key_D, Qt::AltModifier);
    // Waited for because a mnemonic clicks a button with a short delay; the timeout was 3000
    // before and is 1500 after the defaults.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Spin("FSpTimeout")->value() == 1500; })) << "Alt+D sets the defaults";
}

// EditOptions runs the dialog modally; the tests answer it once it is shown.
TEST(EditOptions, OkStoresTheEditedValues)
{
    TAppOptions options = TAppOptions::Defaults();
    // Registered before EditOptions runs, because EditOptions blocks in the modal dialog until
    // these actions close it.
    TestUi::WhenShown<TSettingsForm>([](TSettingsForm& AForm) {
        Child<QSpinBox>(AForm, "FSpTimeout")->setValue(2500);
        // 30 is under the default warning level of 50, so the stored alarm level comes out as 50.
        Child<QSpinBox>(AForm, "FSpAlarm")->setValue(30);
        // The fourth skin entry maps to skDarkOrange.
        Child<QComboBox>(AForm, "FCbSkin")->setCurrentIndex(3);
        Child<QPushButton>(AForm, "BtnOk")->click();
    });
    EXPECT_TRUE(Ui::EditOptions(options, QStringLiteral("/tmp/Tarnwell.ini"), nullptr));
    EXPECT_EQ(options.TimeoutMs, 2500);
    EXPECT_EQ(options.AlarmPct, 50);
    EXPECT_EQ(options.Skin, TAppSkin::skDarkOrange);
}

TEST(EditOptions, EnterConfirms)
{
    TAppOptions options = TAppOptions::Defaults();
    TestUi::WhenShown<TSettingsForm>([](TSettingsForm& AForm) {
        QSpinBox* retries = Child<QSpinBox>(AForm, "FSpRetries");
        retries->setValue(4);
        // Return in a spin box reaches the dialog's default button, which accepts the dialog.
        QTest::keyClick(retries, Qt::Key_Return);
    });
    EXPECT_TRUE(Ui::EditOptions(options, QStringLiteral("/tmp/Tarnwell.ini"), nullptr));
    EXPECT_EQ(options.Retries, 4);
}

TEST(EditOptions, AnyOtherCloseLeavesTheOptions)
{
    // Three ways to close the form without accepting it, each run as its own traced case.
    const std::pair<const char*, std::function<void(TSettingsForm&)>> closers[] = {
        {"Abbrechen", [](TSettingsForm& AForm) { Child<QPushButton>(AForm, "BtnCancel")->click(); }},
        {"Esc", [](TSettingsForm& AForm) { QTest::keyClick(&AForm, Qt::Key_Escape); }},
        {"title bar", [](TSettingsForm& AForm) { AForm.close(); }},
    };
    for (const auto& [name, close] : closers) {
        SCOPED_TRACE(name);
        // Starts from Edited(), so any value the form wrote back would differ from it.
        TAppOptions options = Edited();
        TestUi::WhenShown<TSettingsForm>([&close](TSettingsForm& AForm) {
            // The defaults and a new history size are entered first, so only a discarded form
            // leaves the options equal to Edited().
            Child<QPushButton>(AForm, "BtnDefaults")->click();
            Child<QSpinBox>(AForm, "FSpHistory")->setValue(600);
            close(AForm);
        });
        // EditOptions returns false, and the options are left as they were.
        EXPECT_FALSE(Ui::EditOptions(options, QStringLiteral("/tmp/Tarnwell.ini"), nullptr));
        EXPECT_EQ(options, Edited());
    }
}

} // namespace
