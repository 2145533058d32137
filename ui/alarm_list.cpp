/*
 * Keeps alarms in a read-only table of four columns, newest at the top and capped at MaxRows. Add
 * puts a new alarm at row 0, and AddRecorded puts recorded alarms below the rows already present.
 * Both go through Insert, which drops the bottom row once the cap is passed. Count and Text read
 * the table back.
 */
#include "ui/alarm_list.h"

#include "history/history_store.h"
#include "ui/qt_text.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Ui {

TAlarmList::TAlarmList(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FAlarmList"));
    setWindowTitle(QStringLiteral("Alarme"));
    resize(720, 360);
    auto* layout = new QVBoxLayout(this);
    FTable = new QTableWidget(0, 4, this);
    FTable->setObjectName(QStringLiteral("FAlarmTable"));
    FTable->setHorizontalHeaderLabels(
        {QStringLiteral("Zeit"), QStringLiteral("Gerät"), QStringLiteral("Interface"), QStringLiteral("Alarm")});
    FTable->verticalHeader()->hide();
    // Cells cannot be edited, and clicks select whole rows.
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The alarm text column takes the remaining width.
    FTable->horizontalHeader()->setStretchLastSection(true);
    FTable->setColumnWidth(0, 150);
    FTable->setColumnWidth(1, 200);
    FTable->setColumnWidth(2, 140);
    layout->addWidget(FTable);
}

void TAlarmList::Add(const QDateTime& ATime, const QString& ADevice, const QString& APort, const QString& AText)
{
    Insert(0, ATime, ADevice, APort, AText);
}

void TAlarmList::AddRecorded(const std::vector<History::TRecordedAlarm>& AAlarms)
{
    // Below what this session raised meanwhile, the newest first.
    const int below = FTable->rowCount();
    // Every recorded alarm goes to the same row index and pushes those inserted before it down.
    // With rows 0 and 1 taken and alarms A then B, A lands at row 2 and B then at row 2 above it,
    // so the newest recorded alarm is on top.
    for (const History::TRecordedAlarm& alarm : AAlarms)
        Insert(below, QDateTime::fromMSecsSinceEpoch(alarm.TimeMs), Q(alarm.Device), Q(alarm.Interface), Q(alarm.Text));
}

void TAlarmList::Insert(int ARow, const QDateTime& ATime, const QString& ADevice, const QString& APort,
                        const QString& AText)
{
    // A row at or past the cap would be removed at once, so it is not inserted.
    if (ARow >= MaxRows)
        return;
    FTable->insertRow(ARow);
    const QString cells[] = {ATime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), ADevice, APort, AText};
    for (int column = 0; column < 4; ++column)
        FTable->setItem(ARow, column, new QTableWidgetItem(cells[column]));
    // Each insert adds exactly one row, so removing the last one restores the cap.
    if (FTable->rowCount() > MaxRows)
        FTable->removeRow(FTable->rowCount() - 1);
}

int TAlarmList::Count() const
{
    return FTable->rowCount();
}

QString TAlarmList::Text(int ARow, int AColumn) const
{
    const QTableWidgetItem* item = FTable->item(ARow, AColumn);
    // Empty for a cell without an item, such as a row or column out of range.
    return item != nullptr ? item->text() : QString();
}

} // namespace Ui
