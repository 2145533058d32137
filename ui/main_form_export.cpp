// Writing the recorded history of all interfaces to a CSV file.
#include "ui/main_form.h"

#include "monitor/csv_export.h"
#include "ui/qt_text.h"

#include <QDateTime>
#include <QFileInfo>

namespace Ui {

void TfrmMain::ExportCsv()
{
    if (FPorts.empty())
        return;
    const QString proposed =
        QStringLiteral("snmp_traffic_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
        QStringLiteral(".csv");
    const std::optional<QString> fileName =
        FDialogs->AskSaveFileName(this, QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*.*)"),
                                  QStringLiteral("csv"), Q(FExportFolder), proposed);
    if (!fileName)
        return;
    // The writer names the file and the reason when it fails; the status line then stays as it was.
    Snmp::WriteCsvFile(Std(*fileName), FPorts, FOptions.CsvSeparatorChar());
    SetStatus(QStringLiteral("Exportiert: ") + *fileName);
    FExportFolder = Std(QFileInfo(*fileName).absolutePath());
    SaveSettings();
}

} // namespace Ui
