#pragma once

#include "app/app_options.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;

namespace Ui {

// The modal dialog in which the user edits the program options. Child widgets carry their field
// names as object names.
class TSettingsForm : public QDialog {
public:
    explicit TSettingsForm(QWidget* AParent = nullptr);

    void Build(const QString& AIniFileName);
    void SetValues(const App::TAppOptions& O);
    // Reads the controls into O and validates it.
    void GetValues(App::TAppOptions& O) const;

private:
    // A group of the left column, or of the right one (the alarms).
    QGroupBox* AddGroup(const QString& ACaption, int ATop, int AHeight, bool ARight = false);
    QCheckBox* AddCheck(QGroupBox* AGroup, int ATop, const QString& ACaption, const char* AName);
    void BuildAlarms();
    QLabel* AddLabel(QWidget* AParent, const QString& AText, int ALeft, int ATop, int AWidth);
    // A spin box with the range and step of AOption.
    QSpinBox* AddSpin(QGroupBox* AGroup, int ATop, const QString& ACaption, const QString& AUnit,
                      App::TNumberOption AOption);
    QComboBox* AddCombo(QGroupBox* AGroup, int ATop, const QString& ACaption, const QStringList& AItems);
    App::TAppSkin SelectedSkin() const;
    void DefaultsClick();
    void WarnChange();

    QSpinBox* FSpTimeout = nullptr;
    QSpinBox* FSpRetries = nullptr;
    QSpinBox* FSpBulk = nullptr;
    QSpinBox* FSpHistory = nullptr;
    QSpinBox* FSpWarn = nullptr;
    QSpinBox* FSpAlarm = nullptr;
    QCheckBox* FChkAutoStart = nullptr;
    QCheckBox* FChkRecord = nullptr;
    QSpinBox* FSpRawDays = nullptr;
    QSpinBox* FSpMinuteDays = nullptr;
    QComboBox* FCbCsv = nullptr;
    QComboBox* FCbSkin = nullptr;
    QCheckBox* FChkAlarmUtil = nullptr;
    QSpinBox* FSpAlarmSeconds = nullptr;
    QCheckBox* FChkAlarmErrors = nullptr;
    QCheckBox* FChkAlarmDown = nullptr;
    QCheckBox* FChkAlarmSilent = nullptr;
    QCheckBox* FChkCloseToTray = nullptr;
};

// Shows the dialog modally over AParent with AOptions. On "OK" the edited values replace
// AOptions and the result is true; any other way of closing leaves AOptions as it was.
bool EditOptions(App::TAppOptions& AOptions, const QString& AIniFileName, QWidget* AParent);

} // namespace Ui
