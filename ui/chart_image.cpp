/*
 * Renders a chart widget to SVG or PNG bytes in memory and then writes them in one call through
 * the export file writer.
 */
#include "ui/chart_image.h"

#include "monitor/csv_export.h"
#include "ui/qt_text.h"

#include <QBuffer>
#include <QPainter>
#include <QPixmap>
#include <QSvgGenerator>
#include <QWidget>

#include <string_view>

namespace Ui {

void SaveChartImage(QWidget& AChart, const QString& AFileName)
{
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    if (AFileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&picture);
        svg.setSize(AChart.size());
        svg.setViewBox(AChart.rect());
        svg.setTitle(QStringLiteral("Tarnwell"));
        // The painter ends at the close of this block, which completes the SVG in the buffer
        // before its bytes are read below.
        QPainter painter(&svg);
        AChart.render(&painter);
    } else {
        // grab copies the widget's current look as a pixmap.
        AChart.grab().save(&picture, "PNG");
    }
    const QByteArray& bytes = picture.data();
    Snmp::WriteExportFile(Std(AFileName), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

} // namespace Ui
