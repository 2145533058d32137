#pragma once

#include "history/report.h"
#include "ui/dialogs.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace Ui {

// "Auswertung": per recorded interface of a device over a range, in and out, the average, the
// maximum, the 95th percentile of the 5-minute averages, the volume in GB and the time above
// the alarm threshold; exported as CSV in the export's notation. The figures are computed in
// the background from the recording; the dialog stays responsive meanwhile.
class TReportForm : public QDialog {
public:
    // The ranges offered; rrFree takes the times of the two fields.
    enum TRange : uint8_t { rr24Hours, rr7Days, rr30Days, rrFree };

    // AAlarmPercent: the alarm threshold in per cent of an interface's speed.
    TReportForm(QWidget* AParent, std::shared_ptr<IDialogs> ADialogs, std::string AHost, uint16_t APort,
                int32_t AAlarmPercent, char ACsvSeparator);

    // Picks a range (the free one from AFromMs to AToMs, milliseconds since 1970) and computes it.
    void ShowRange(TRange ARange, int64_t AFromMs = 0, int64_t AToMs = 0);
    // The range of the figures shown, and the figures; empty until the first are computed.
    int64_t FromMs() const { return FFromMs; }
    int64_t ToMs() const { return FToMs; }
    const std::vector<History::TReportRow>& Rows() const { return FRows; }
    // Nothing being computed.
    bool Idle() const { return FPending == 0; }

private:
    void Compute();
    void Computed(int32_t AGeneration, std::vector<History::TReportRow> ARows, const std::string& AError);
    void Export();

    std::shared_ptr<IDialogs> FDialogs;
    const std::string FHost;
    const uint16_t FPort;
    const int32_t FAlarmPercent;
    const char FCsvSeparator;
    QComboBox* FCbRange = nullptr;
    QDateTimeEdit* FEdtFrom = nullptr;
    QDateTimeEdit* FEdtTo = nullptr;
    QPushButton* FBtnCompute = nullptr;
    QPushButton* FBtnExport = nullptr;
    QTableWidget* FTable = nullptr;
    QLabel* FLblState = nullptr;
    int64_t FFromMs = 0;
    int64_t FToMs = 0;
    std::vector<History::TReportRow> FRows;
    int32_t FGeneration = 0;   // of the computation whose result is awaited
    int32_t FPending = 0;
    QString FExportFolder;
};

} // namespace Ui
