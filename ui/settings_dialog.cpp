/*
 * Builds the options dialog with fixed pixel geometry. Build lays out the left column of groups,
 * BuildAlarms the right one, then the file path line and the buttons. SetValues fills the controls
 * from a TAppOptions and GetValues reads them back and validates them. Build has to run before
 * either, because both dereference the control pointers it sets. EditOptions runs Build,
 * SetValues, exec and, only after OK, GetValues. Signal connections raise the red threshold to at
 * least the yellow one and the minute-value days to at least the raw days whenever the lower field
 * grows.
 */
#include "ui/settings_dialog.h"

#include "app/theme/app_theme.h"
#include "ui/elided_label.h"
#include "ui/fixed_dialog.h"
#include "ui/qt_text.h"
#include "ui/text_color.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace Ui {

namespace {

// Build calls MakeFixedDialog with this size first, because AddGroup and the buttons place
// themselves from width() and height().
constexpr int SettingsDialogWidth = 1000;
// The left column's groups, the alarms' on the right.
constexpr int LeftColumnWidth = 608;
// The left column ends at 16 + 608 = 624, which leaves 16 px before the right column. At a width
// of 1000 the right groups are 1000 − 16 − 640 = 344 px wide.
constexpr int RightColumnLeft = 640;
// The buttons sit at height() − 46, which is y = 656 at this height.
constexpr int SettingsDialogHeight = 702;

} // namespace

// Creates no controls; every pointer stays null until Build runs.
TSettingsForm::TSettingsForm(QWidget* AParent) : QDialog(AParent) {}

QGroupBox* TSettingsForm::AddGroup(const QString& ACaption, int ATop, int AHeight, bool ARight)
{
    auto* group = new QGroupBox(ACaption, this);
    if (ARight)
        group->setGeometry(RightColumnLeft, ATop, width() - 16 - RightColumnLeft, AHeight);
    else
        group->setGeometry(16, ATop, LeftColumnWidth, AHeight);
    return group;
}

QCheckBox* TSettingsForm::AddCheck(QGroupBox* AGroup, int ATop, const QString& ACaption, const char* AName)
{
    auto* check = new QCheckBox(ACaption, AGroup);
    // The group's width is already set by AddGroup, so the check box leaves 16 px on each side; a
    // 344 px group gives a 312 px check box.
    check->setGeometry(16, ATop, AGroup->width() - 32, 22);
    check->setObjectName(QString::fromLatin1(AName));
    return check;
}

void TSettingsForm::BuildAlarms()
{
    QGroupBox* group = AddGroup(QStringLiteral("Alarme"), 12, 240, true);
    FChkAlarmUtil = AddCheck(group, 28, QStringLiteral("A&uslastung ab Rot länger als"), "FChkAlarmUtil");
    FSpAlarmSeconds = new QSpinBox(group);
    FSpAlarmSeconds->setObjectName(QStringLiteral("FSpAlarmSeconds"));
    FSpAlarmSeconds->setGeometry(40, 56, 110, 26);
    // Range and step come from the same option table AddSpin uses, so the limits match those the
    // options themselves know.
    const App::TNumberOptionEntry& seconds = App::NumberOption(App::TNumberOption::noAlarmSeconds);
    FSpAlarmSeconds->setRange(seconds.Min, seconds.Max);
    FSpAlarmSeconds->setSingleStep(seconds.Step);
    AddLabel(group, QStringLiteral("Sekunden"), 158, 58, 120);
    // toggled fires only on a change, so SetValues also sets the enabled state itself.
    connect(FChkAlarmUtil, &QCheckBox::toggled, FSpAlarmSeconds, &QSpinBox::setEnabled);
    FChkAlarmErrors = AddCheck(group, 94, QStringLiteral("&Fehler oder Discards steigen"), "FChkAlarmErrors");
    FChkAlarmDown = AddCheck(group, 124, QStringLiteral("&Interface geht down"), "FChkAlarmDown");
    FChkAlarmSilent = AddCheck(group, 154, QStringLiteral("Gerät antwortet ni&cht"), "FChkAlarmSilent");
    FChkCloseToTray =
        AddCheck(group, 196, QStringLiteral("Beim Schließen im Infobereich weiter&laufen"), "FChkCloseToTray");
    FChkCloseToTray->setToolTip(QStringLiteral("Solange eine Messung läuft, bleibt Tarnwell als Symbol im "
                                               "Infobereich der Taskleiste und meldet Alarme."));
}

QLabel* TSettingsForm::AddLabel(QWidget* AParent, const QString& AText, int ALeft, int ATop, int AWidth)
{
    auto* label = new QLabel(AText, AParent);
    // Texts from devices and settings files are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(ALeft, ATop, AWidth, 22);
    label->setWordWrap(false);
    return label;
}

QSpinBox* TSettingsForm::AddSpin(QGroupBox* AGroup, int ATop, const QString& ACaption, const QString& AUnit,
                                 App::TNumberOption AOption)
{
    const App::TNumberOptionEntry& option = App::NumberOption(AOption);
    QLabel* caption = AddLabel(AGroup, ACaption, 16, ATop + 2, 326);
    auto* spin = new QSpinBox(AGroup);
    // The buddy makes the caption's & mnemonic move the focus to the spin box.
    caption->setBuddy(spin);
    // The caption spans 16 to 342, the box 350 to 470 and the unit 478 to 588, so everything fits
    // the 608 px left group.
    spin->setGeometry(350, ATop, 120, 26);
    spin->setRange(option.Min, option.Max);
    spin->setSingleStep(option.Step);
    if (!AUnit.isEmpty())
        AddLabel(AGroup, AUnit, 478, ATop + 2, 110);
    return spin;
}

QComboBox* TSettingsForm::AddCombo(QGroupBox* AGroup, int ATop, const QString& ACaption, const QStringList& AItems)
{
    QLabel* caption = AddLabel(AGroup, ACaption, 16, ATop + 2, 326);
    auto* combo = new QComboBox(AGroup);
    caption->setBuddy(combo);
    combo->setGeometry(350, ATop, 230, 26);
    combo->addItems(AItems);
    return combo;
}

void TSettingsForm::Build(const QString& AIniFileName)
{
    // Must run first: the groups, the path line and the buttons take their sizes from width() and
    // height().
    MakeFixedDialog(this, QStringLiteral("Einstellungen"), SettingsDialogWidth, SettingsDialogHeight);
    // Mnemonics: every field its own letter; OK and Abbrechen have Return and Esc.

    using App::TNumberOption;
    // Groups stack with 10 px gaps: 12 + 132 = 144, so the next starts at 154; 154 + 170 = 324
    // leads to 334; 334 + 132 = 466 leads to 476; 476 + 64 = 540 leads to 550. That one ends at
    // 614, above the path line at 624.
    QGroupBox* group = AddGroup(QStringLiteral("Verbindung"), 12, 132);
    FSpTimeout = AddSpin(group, 30, QStringLiteral("&Zeitüberschreitung je Anfrage"), QStringLiteral("ms"),
                         TNumberOption::noTimeoutMs);
    FSpRetries = AddSpin(group, 64, QStringLiteral("&Wiederholungen bei Zeitüberschreitung"), QString(),
                         TNumberOption::noRetries);
    FSpBulk = AddSpin(group, 98, QStringLiteral("Einträge pro GET&BULK-Anfrage (v2c/v3)"), QString(),
                      TNumberOption::noMaxRepetitions);

    group = AddGroup(QStringLiteral("Messung"), 154, 170);
    FSpHistory = AddSpin(group, 30, QStringLiteral("&Verlauf je Interface"), QStringLiteral("Messpunkte"),
                         TNumberOption::noHistorySize);
    FSpWarn = AddSpin(group, 64, QStringLiteral("Auslastung &gelb ab"), QStringLiteral("%"), TNumberOption::noWarnPct);
    FSpAlarm =
        AddSpin(group, 98, QStringLiteral("Auslastung &rot ab"), QStringLiteral("%"), TNumberOption::noAlarmPct);
    // Raising yellow above red lifts red along with it: yellow 80 with red 70 sets red to 80.
    connect(FSpWarn, &QSpinBox::valueChanged, this, &TSettingsForm::WarnChange);
    FChkAutoStart = new QCheckBox(QStringLiteral("Messung beim Programmstart &automatisch starten"), group);
    FChkAutoStart->setGeometry(16, 134, group->width() - 32, 22);

    group = AddGroup(QStringLiteral("Aufzeichnung"), 334, 132);
    FChkRecord = new QCheckBox(QStringLiteral("&Messungen aufzeichnen"), group);
    FChkRecord->setGeometry(16, 28, group->width() - 32, 22);
    FSpRawDays = AddSpin(group, 60, QStringLiteral("Einzelne Messwerte be&halten"), QStringLiteral("Tage"),
                         TNumberOption::noRecordRawDays);
    FSpMinuteDays = AddSpin(group, 94, QStringLiteral("Minute&nwerte behalten"), QStringLiteral("Tage"),
                            TNumberOption::noRecordMinuteDays);
    connect(FChkRecord, &QCheckBox::toggled, this, [this](bool AOn) {
        FSpRawDays->setEnabled(AOn);
        FSpMinuteDays->setEnabled(AOn);
    });
    // Raw days above minute days lift the minute days; raw 40 with minute 30 sets minute to 40.
    connect(FSpRawDays, &QSpinBox::valueChanged, this, [this] {
        if (FSpMinuteDays->value() < FSpRawDays->value())
            FSpMinuteDays->setValue(FSpRawDays->value());
    });

    QStringList items;
    // The item order follows CsvSeparatorCaptions, because SetValues and GetValues cast the index
    // directly to and from TCsvSeparator.
    for (const char* caption : App::CsvSeparatorCaptions)
        items << Q(caption);
    FCbCsv = AddCombo(AddGroup(QStringLiteral("Export"), 476, 64), 28, QStringLiteral("&Trennzeichen für CSV-Export"),
                      items);

    items.clear();
    // Likewise the skin index is cast directly to and from TAppSkin.
    for (const App::TAppSkin skin : App::AllSkins)
        items << Q(App::SkinCaption(skin));
    FCbSkin = AddCombo(AddGroup(QStringLiteral("Darstellung"), 550, 64), 28, QStringLiteral("&Skin"), items);

    // A long path stays on its one line, cut at the end.
    BuildAlarms();

    auto* path = new TElidedLabel(QStringLiteral("Gespeichert in: ") + AIniFileName, this);
    path->setObjectName(QStringLiteral("LblPath"));
    path->setGeometry(16, 624, width() - 32, 22);
    SetTextColor(path, App::SecondaryTextColor());

    const int buttonTop = height() - 46;
    auto* defaults = new QPushButton(QStringLiteral("Stan&dardwerte"), this);
    defaults->setObjectName(QStringLiteral("BtnDefaults"));
    defaults->setGeometry(16, buttonTop, 130, 30);
    // Without auto-default, Return goes to OK, the default button, even while the focus is on this
    // button.
    defaults->setAutoDefault(false);
    connect(defaults, &QPushButton::clicked, this, &TSettingsForm::DefaultsClick);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setGeometry(width() - 236, buttonTop, 110, 30);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    cancel->setGeometry(width() - 116, buttonTop, 100, 30);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // AddSpin and AddCombo set no object names, so the names of those controls are assigned here.
    FSpTimeout->setObjectName(QStringLiteral("FSpTimeout"));
    FSpRetries->setObjectName(QStringLiteral("FSpRetries"));
    FSpBulk->setObjectName(QStringLiteral("FSpBulk"));
    FSpHistory->setObjectName(QStringLiteral("FSpHistory"));
    FSpWarn->setObjectName(QStringLiteral("FSpWarn"));
    FSpAlarm->setObjectName(QStringLiteral("FSpAlarm"));
    FChkAutoStart->setObjectName(QStringLiteral("FChkAutoStart"));
    FChkRecord->setObjectName(QStringLiteral("FChkRecord"));
    FSpRawDays->setObjectName(QStringLiteral("FSpRawDays"));
    FSpMinuteDays->setObjectName(QStringLiteral("FSpMinuteDays"));
    FCbCsv->setObjectName(QStringLiteral("FCbCsv"));
    FCbSkin->setObjectName(QStringLiteral("FCbSkin"));
}

void TSettingsForm::SetValues(const App::TAppOptions& O)
{
    FSpTimeout->setValue(O.TimeoutMs);
    FSpRetries->setValue(O.Retries);
    FSpBulk->setValue(O.MaxRepetitions);
    FSpHistory->setValue(O.HistorySize);
    // Yellow is set before red, so WarnChange may raise red briefly; the next line then sets red
    // to its stored value.
    FSpWarn->setValue(O.WarnPct);
    FSpAlarm->setValue(O.AlarmPct);
    FChkAutoStart->setChecked(O.AutoStart);
    FChkRecord->setChecked(O.Record);
    // Raw days come before minute days for the same reason: the stored minute value is applied
    // last.
    FSpRawDays->setValue(O.RecordRawDays);
    FSpMinuteDays->setValue(O.RecordMinuteDays);
    // Set directly because toggled does not fire when the check state is already the stored one.
    FSpRawDays->setEnabled(O.Record);
    FSpMinuteDays->setEnabled(O.Record);
    FCbCsv->setCurrentIndex(static_cast<int>(O.CsvSeparator));
    FCbSkin->setCurrentIndex(static_cast<int>(O.Skin));
    FChkAlarmUtil->setChecked(O.AlarmUtilisation);
    FSpAlarmSeconds->setValue(O.AlarmSeconds);
    FSpAlarmSeconds->setEnabled(O.AlarmUtilisation);
    FChkAlarmErrors->setChecked(O.AlarmErrors);
    FChkAlarmDown->setChecked(O.AlarmDown);
    FChkAlarmSilent->setChecked(O.AlarmSilent);
    FChkCloseToTray->setChecked(O.CloseToTray);
}

App::TAppSkin TSettingsForm::SelectedSkin() const
{
    // Clamped to 0 to 3 because currentIndex is −1 with no selection; that case gives 0.
    return static_cast<App::TAppSkin>(std::clamp(FCbSkin->currentIndex(), 0, 3));
}

void TSettingsForm::GetValues(App::TAppOptions& O) const
{
    O.TimeoutMs = FSpTimeout->value();
    O.Retries = FSpRetries->value();
    O.MaxRepetitions = FSpBulk->value();
    O.HistorySize = FSpHistory->value();
    O.WarnPct = FSpWarn->value();
    O.AlarmPct = FSpAlarm->value();
    O.AutoStart = FChkAutoStart->isChecked();
    O.Record = FChkRecord->isChecked();
    O.RecordRawDays = FSpRawDays->value();
    O.RecordMinuteDays = FSpMinuteDays->value();
    // Clamped to 0 to 2; −1 with no selection also gives 0.
    O.CsvSeparator = static_cast<App::TCsvSeparator>(std::clamp(FCbCsv->currentIndex(), 0, 2));
    O.Skin = SelectedSkin();
    O.AlarmUtilisation = FChkAlarmUtil->isChecked();
    O.AlarmSeconds = FSpAlarmSeconds->value();
    O.AlarmErrors = FChkAlarmErrors->isChecked();
    O.AlarmDown = FChkAlarmDown->isChecked();
    O.AlarmSilent = FChkAlarmSilent->isChecked();
    O.CloseToTray = FChkCloseToTray->isChecked();
    O.Validate();
}

void TSettingsForm::DefaultsClick()
{
    // Resets every field except the skin, which keeps the current selection.
    App::TAppOptions options = App::TAppOptions::Defaults();
    options.Skin = SelectedSkin();
    SetValues(options);
}

void TSettingsForm::WarnChange()
{
    if (FSpAlarm->value() < FSpWarn->value())
        FSpAlarm->setValue(FSpWarn->value());
}

bool EditOptions(App::TAppOptions& AOptions, const QString& AIniFileName, QWidget* AParent)
{
    // The form lives on the stack and is gone when the function returns. AOptions is written only
    // after OK.
    TSettingsForm form(AParent);
    form.Build(AIniFileName);
    form.SetValues(AOptions);
    if (form.exec() != QDialog::Accepted)
        return false;
    form.GetValues(AOptions);
    return true;
}

} // namespace Ui
