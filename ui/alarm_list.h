#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <vector>

namespace History {
struct TRecordedAlarm;
}

class QTableWidget;

namespace Ui {

// The alarms of this session, newest first, in a window of their own that stays open beside
// the main window ("Alarme").
class TAlarmList : public QDialog {
public:
    // Rows kept; the oldest go first.
    static constexpr int MaxRows = 1000;
    explicit TAlarmList(QWidget* AParent);

    void Add(const QDateTime& ATime, const QString& ADevice, const QString& APort, const QString& AText);
    // Alarms of earlier sessions (oldest first), below those of this one.
    void AddRecorded(const std::vector<History::TRecordedAlarm>& AAlarms);
    int Count() const;
    // The cell of a row (0: the newest) and column (time, device, interface, alarm).
    QString Text(int ARow, int AColumn) const;

private:
    void Insert(int ARow, const QDateTime& ATime, const QString& ADevice, const QString& APort, const QString& AText);

    QTableWidget* FTable = nullptr;
};

} // namespace Ui
