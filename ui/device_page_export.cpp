// Writing the recorded history of all interfaces to a CSV file, and the chart to a picture.
#include "ui/device_page.h"

#include "monitor/csv_export.h"
#include "ui/chart_image.h"
#include "ui/qt_text.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace Ui {

bool TDevicePage::ExportCsv()
{
    if (FPorts.empty())
        return false;
    if (std::all_of(FPorts.begin(), FPorts.end(), [](const Snmp::TPortInfo& p) { return p.History.empty(); })) {
        ShowMessage(QStringLiteral("Keine Messwerte zum Exportieren."), TMessageKind::Information);
        return false;
    }
    const QString proposed =
        QStringLiteral("snmp_traffic_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
        QStringLiteral(".csv");
    const std::optional<QString> fileName =
        FShared.Dialogs->AskSaveFileName(this, QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*.*)"),
                                  QStringLiteral("csv"), Q(FShared.ExportFolder), proposed);
    if (!fileName)
        return false;
    // The writer names the file and the reason when it fails; the status line then stays as it was.
    Snmp::WriteCsvFile(Std(*fileName), FPorts, FShared.Options.CsvSeparatorChar());
    Snmp::MarkExported(FPorts);
    SetMessage(QStringLiteral("Exportiert: ") + *fileName);
    FShared.ExportFolder = Std(QFileInfo(*fileName).absolutePath());
    FShared.SaveSettings();
    return true;
}

void TDevicePage::SaveChart()
{
    const QString proposed =
        QStringLiteral("diagramm_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
        QStringLiteral(".png");
    const std::optional<QString> fileName =
        FShared.Dialogs->AskSaveFileName(this, QStringLiteral("PNG-Bilder (*.png);;SVG-Grafiken (*.svg)"), QStringLiteral("png"),
                                  Q(FShared.ExportFolder), proposed);
    if (!fileName)
        return;
    // The writer names the file and the reason when it fails; the status line then stays as it was.
    SaveChartImage(*FChart, *fileName);
    SetMessage(QStringLiteral("Diagramm gespeichert: ") + *fileName);
    FShared.ExportFolder = Std(QFileInfo(*fileName).absolutePath());
    FShared.SaveSettings();
}

bool TDevicePage::MayDropHistory(double AMinSeconds)
{
    const Snmp::TUnexportedHistory unexported = Snmp::UnexportedHistory(FPorts);
    if (unexported.Samples == 0 || unexported.Seconds < AMinSeconds)
        return true;
    const QString question =
        unexported.Samples == 1
            ? QStringLiteral("Verlauf von 1 Messpunkt verwerfen?")
            : QStringLiteral("Verlauf von %1 Messpunkten verwerfen?").arg(unexported.Samples);
    switch (FShared.Dialogs->AskDiscard(this, question + QStringLiteral("\n\nDie Messwerte seit dem letzten CSV-Export "
                                                                 "sind noch nicht gespeichert."))) {
    case TDiscardAnswer::Discard:
        return true;
    case TDiscardAnswer::Export:
        return ExportCsv();
    case TDiscardAnswer::Keep:
        break;
    }
    return false;
}

} // namespace Ui
