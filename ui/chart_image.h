#pragma once

#include <QString>

class QWidget;

namespace Ui {

// A picture of the chart as it is shown: SVG for a file name ending in .svg (letter case aside),
// PNG otherwise. Written as the CSV export writes; a failure raises std::runtime_error naming
// the file and the reason.
void SaveChartImage(QWidget& AChart, const QString& AFileName);

} // namespace Ui
