/*
 * Builds the evaluation dialog for one recorded device: a range row, a twelve-column table and a
 * state line with an export button. ShowRange turns the chosen range into FFromMs and FToMs and
 * calls Compute, which reads the recording on a pool thread and posts the rows back to the UI
 * thread. Computed shows those rows only if no later range was asked for meanwhile. Export writes
 * FRows, the rows last shown, as CSV. FGeneration marks the run whose result counts, and FPending
 * counts runs not yet returned.
 */
#include "ui/report_dialog.h"

#include "monitor/csv_export.h"
#include "monitor/formatting.h"
#include "ui/qt_text.h"
#include "ui/ui_thread.h"
#include "util/number_format.h"
#include "util/ole_date.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include <cctype>

namespace Ui {

namespace {

// Milliseconds in one day (24 × 60 × 60 × 1000); the preset ranges are whole multiples of it.
constexpr int64_t kDayMs = 86'400'000;

// "2:05:07": hours, minutes and seconds.
QString DurationText(double ASeconds)
{
    // Rounds to the nearest whole second before splitting; 7506.6 s becomes 7507, that is 2 h, 125
    // % 60 = 5 min and 7 s, so "2:05:07". Hours are neither wrapped nor padded, so 30 hours read
    // "30:00:00".
    const auto total = static_cast<int64_t>(ASeconds + 0.5);
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

// The host as part of a file name: letters, digits, '.', '-' and '_' as they are, the rest '_'.
QString FileNamePart(const std::string& AHost)
{
    QString part;
    // The cast to unsigned char keeps isalnum defined for bytes above 127; '_' itself falls into
    // the replacement branch but stays '_'. "sw-01:a" gives "sw-01_a".
    for (const char c : AHost)
        part += std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ? QChar::fromLatin1(c) : QChar(u'_');
    return part;
}

} // namespace

// Every widget is parented to the dialog, which owns and deletes it; object names let each be
// found by name.
TReportForm::TReportForm(QWidget* AParent, std::shared_ptr<IDialogs> ADialogs, std::string AHost, uint16_t APort,
                         int32_t AAlarmPercent, char ACsvSeparator)
    : QDialog(AParent), FDialogs(std::move(ADialogs)), FHost(std::move(AHost)), FPort(APort),
      FAlarmPercent(AAlarmPercent), FCsvSeparator(ACsvSeparator)
{
    setObjectName(QStringLiteral("FrmReport"));
    setWindowTitle(QStringLiteral("Auswertung – ") + Q(FHost));
    resize(1000, 480);

    auto* range = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("&Zeitraum"), this);
    FCbRange = new QComboBox(this);
    FCbRange->setObjectName(QStringLiteral("FCbRange"));
    // The order must match TRange, because activated's index is cast to TRange and ShowRange
    // indexes its day counts with the first three values.
    FCbRange->addItems({QStringLiteral("Letzte 24 h"), QStringLiteral("Letzte 7 Tage"), QStringLiteral("Letzte 30 Tage"),
                        QStringLiteral("Frei")});
    caption->setBuddy(FCbRange);
    FEdtFrom = new QDateTimeEdit(this);
    FEdtFrom->setObjectName(QStringLiteral("FEdtFrom"));
    FEdtTo = new QDateTimeEdit(this);
    FEdtTo->setObjectName(QStringLiteral("FEdtTo"));
    for (QDateTimeEdit* edit : {FEdtFrom, FEdtTo}) {
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        edit->setCalendarPopup(true);
    }
    auto* to = new QLabel(QStringLiteral("bis"), this);
    FBtnCompute = new QPushButton(QStringLiteral("&Berechnen"), this);
    FBtnCompute->setObjectName(QStringLiteral("FBtnCompute"));
    range->addWidget(caption);
    range->addWidget(FCbRange);
    range->addWidget(FEdtFrom);
    range->addWidget(to);
    range->addWidget(FEdtTo);
    range->addWidget(FBtnCompute);
    range->addStretch();

    // Two columns for name and index, then five per direction (three rates, GB, time above alarm)
    // in the order Computed fills them.
    FTable = new QTableWidget(0, 12, this);
    FTable->setObjectName(QStringLiteral("FTable"));
    FTable->setHorizontalHeaderLabels({QStringLiteral("Interface"), QStringLiteral("IfIndex"),
                                       QStringLiteral("In Mittel"), QStringLiteral("In Max"), QStringLiteral("In 95 %"),
                                       QStringLiteral("In GB"), QStringLiteral("In über Alarm"),
                                       QStringLiteral("Out Mittel"), QStringLiteral("Out Max"),
                                       QStringLiteral("Out 95 %"), QStringLiteral("Out GB"),
                                       QStringLiteral("Out über Alarm")});
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->verticalHeader()->hide();
    FTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* bottom = new QHBoxLayout;
    FLblState = new QLabel(this);
    FLblState->setObjectName(QStringLiteral("FLblState"));
    FLblState->setTextFormat(Qt::PlainText);
    FBtnExport = new QPushButton(QStringLiteral("&Exportieren ..."), this);
    FBtnExport->setObjectName(QStringLiteral("FBtnExport"));
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    bottom->addWidget(FLblState, 1);
    bottom->addWidget(FBtnExport);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(FTable, 1);
    layout->addLayout(bottom);

    // activated fires only on a user's choice, not on setCurrentIndex, so ShowRange's own
    // setCurrentIndex does not call back into it.
    connect(FCbRange, &QComboBox::activated, this, [this](int AIndex) { ShowRange(static_cast<TRange>(AIndex)); });
    // Recomputes the free range from whatever the two edits show now.
    connect(FBtnCompute, &QPushButton::clicked, this, [this] { ShowRange(rrFree); });
    connect(FBtnExport, &QPushButton::clicked, this, [this] { Export(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void TReportForm::ShowRange(TRange ARange, int64_t AFromMs, int64_t AToMs)
{
    FCbRange->setCurrentIndex(ARange);
    const bool free = ARange == rrFree;
    FEdtFrom->setEnabled(free);
    FEdtTo->setEnabled(free);
    FBtnCompute->setEnabled(free);
    // Given times replace the edits only when they form a non-empty range; with the default 0 and
    // 0 the edits keep their current times.
    if (free && AToMs > AFromMs) {
        FEdtFrom->setDateTime(QDateTime::fromMSecsSinceEpoch(AFromMs));
        FEdtTo->setDateTime(QDateTime::fromMSecsSinceEpoch(AToMs));
    }
    if (free) {
        FFromMs = FEdtFrom->dateTime().toMSecsSinceEpoch();
        FToMs = FEdtTo->dateTime().toMSecsSinceEpoch();
    } else {
        // Indexed by ARange only in this branch, so only the first three values reach it. For
        // rr7Days the range starts 7 × 86,400,000 = 604,800,000 ms before now.
        static constexpr int64_t days[] = {1, 7, 30};
        FToMs = Util::NowUnixMs();
        FFromMs = FToMs - days[ARange] * kDayMs;
        FEdtFrom->setDateTime(QDateTime::fromMSecsSinceEpoch(FFromMs));
        FEdtTo->setDateTime(QDateTime::fromMSecsSinceEpoch(FToMs));
    }
    // Only a free range can get here. The table keeps the rows it showed before, so Export still
    // writes those older figures.
    if (FFromMs >= FToMs) {
        FLblState->setText(QStringLiteral("Der Beginn muss vor dem Ende liegen."));
        return;
    }
    Compute();
}

void TReportForm::Compute()
{
    // Each run takes a new generation number. FPending counts every run started, superseded ones
    // too, so Idle is true only once all have posted back.
    const int32_t generation = ++FGeneration;
    ++FPending;
    FLblState->setText(QStringLiteral("Wird berechnet …"));
    // The worker gets host, port, range and threshold as copies and the dialog only through a
    // QPointer. The posted callback can then tell whether the dialog was destroyed before the
    // result arrived.
    const QPointer<TReportForm> self(this);
    QThreadPool::globalInstance()->start([self, generation, host = FHost, port = FPort, from = FFromMs, to = FToMs,
                                          alarm = FAlarmPercent] {
        std::vector<History::TReportRow> rows;
        std::string error;
        try {
            // No recording or an unknown device leaves rows empty without an error; Computed then
            // reports that nothing was recorded.
            if (const auto store = History::THistoryStore::OpenRecorded()) {
                if (const std::optional<int64_t> device = store->Device(host, port, false))
                    rows = History::ReportRows(*store, store->Interfaces(*device), from, to, alarm);
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        // The result is handed back to the UI thread, where the table may be touched. If the
        // dialog is gone, the rows are dropped.
        PostToUiThread([self, generation, rows = std::move(rows), error]() mutable {
            if (self)
                self->Computed(generation, std::move(rows), error);
        });
    });
}

void TReportForm::Computed(int32_t AGeneration, std::vector<History::TReportRow> ARows, const std::string& AError)
{
    // Decremented before the generation check, so results of superseded runs still count down
    // FPending.
    --FPending;
    // A later range was asked for meanwhile: its figures are the ones to show.
    if (AGeneration != FGeneration)
        return;
    // The rows kept for Export and Rows() are exactly the ones the table shows.
    FRows = std::move(ARows);
    FTable->setRowCount(static_cast<int>(FRows.size()));
    const auto set = [&](int ARow, int AColumn, const QString& AText, bool ANumber) {
        auto* item = new QTableWidgetItem(AText);
        if (ANumber)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FTable->setItem(ARow, AColumn, item);
    };
    for (size_t i = 0; i < FRows.size(); ++i) {
        const auto row = static_cast<int>(i);
        set(row, 0, Q(FRows[i].Name), false);
        set(row, 1, QString::number(FRows[i].IfIndex), true);
        // Columns 2 to 6 belong to "in", 7 to 11 to "out". Bytes are divided by 1e9, so
        // 1,234,567,890 bytes give 1.23456789, shown with three decimals.
        int column = 2;
        for (const History::TDirectionFigures* d : {&FRows[i].Figures.In, &FRows[i].Figures.Out}) {
            for (const double rate : {d->AvgBps, d->MaxBps, d->P95Bps})
                set(row, column++, Q(Snmp::FormatRate(rate)), true);
            set(row, column++, Q(Util::FormatFixed(d->Bytes / 1e9, 3)), true);
            set(row, column++, DurationText(d->SecondsAboveAlarm), true);
        }
    }
    // An error message takes precedence over the row count, because a failed read also leaves the
    // rows empty.
    if (!AError.empty())
        FLblState->setText(QStringLiteral("Die Aufzeichnung kann nicht gelesen werden: ") + Q(AError));
    else if (FRows.empty())
        FLblState->setText(QStringLiteral("Von diesem Gerät ist nichts aufgezeichnet."));
    else
        FLblState->setText(QStringLiteral("%1 Interfaces, Alarm ab %2 % der Geschwindigkeit.")
                               .arg(FRows.size())
                               .arg(FAlarmPercent));
    // With no rows there is nothing to export.
    FBtnExport->setEnabled(!FRows.empty());
}

void TReportForm::Export()
{
    // The proposed name is built from the host. The folder is the one of the last successful
    // export and stays empty before the first one.
    const std::optional<QString> fileName = FDialogs->AskSaveFileName(
        this, QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*.*)"), QStringLiteral("csv"), FExportFolder,
        QStringLiteral("auswertung_") + FileNamePart(FHost) + QStringLiteral(".csv"));
    if (!fileName)
        return;
    // A failed write shows a critical message. The state line and the remembered folder then stay
    // as they were.
    try {
        Snmp::WriteExportFile(Std(*fileName), History::ReportCsv(FRows, FCsvSeparator));
        FLblState->setText(QStringLiteral("Exportiert: ") + *fileName);
        FExportFolder = QFileInfo(*fileName).absolutePath();
    } catch (const std::exception& e) {
        FDialogs->ShowMessage(this, Q(e.what()), TMessageKind::Critical);
    }
}

} // namespace Ui
