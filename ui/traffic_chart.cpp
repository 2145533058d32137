#include "ui/traffic_chart.h"

#include "app/theme/app_theme.h"
#include "monitor/formatting.h"
#include "ui/qt_text.h"
#include "util/ole_date.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace Ui {

namespace {

constexpr double kLeft = 92;
constexpr double kTop = 30;
constexpr double kRightGap = 16;
constexpr double kBottomGap = 24;

QColor Color(App::TAlphaColor AArgb)
{
    return QColor::fromRgba(AArgb);
}

void SetFont(QPainter& APainter, int APixelSize, bool ABold = false)
{
    QFont font = APainter.font();
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    APainter.setFont(font);
}

// One direction of the history as a filled area under a line, clipped to the plot by the caller.
// The area is filled one pixel column at a time, up to the line's highest point in that column:
// a single polygon through a jagged history costs the rasteriser far more than the strips. With
// more samples than pixel columns the line becomes each column's span from its lowest to its
// highest value, so the picture stays the same while the work no longer grows with the history.
void DrawSeries(QPainter& APainter, const Snmp::TPortInfo::THistory& AHistory, bool AInbound, double AMax,
                const QRectF& APlot, const QColor& AColor)
{
    const size_t n = AHistory.size();
    const double span = APlot.right() - APlot.left();
    const auto xOf = [&](size_t AIndex) {
        return APlot.left() + static_cast<double>(AIndex) * span / static_cast<double>(n - 1);
    };
    const auto yOf = [&](size_t AIndex) {
        const double value = AInbound ? AHistory[AIndex].InBps : AHistory[AIndex].OutBps;
        return std::max(APlot.top(), APlot.bottom() - value / AMax * (APlot.bottom() - APlot.top()));
    };
    const auto columns = static_cast<size_t>(std::max(1.0, std::ceil(span)));
    // Highest point (smallest y) of the line in every pixel column.
    std::vector<double> peak(columns + 1, APlot.bottom());
    const auto columnOf = [&](double AX) {
        return std::min(columns, static_cast<size_t>(std::max(0.0, AX - APlot.left())));
    };
    QList<QLineF> strokes;
    if (n <= 2 * columns) {
        strokes.reserve(static_cast<qsizetype>(n));
        for (size_t i = 1; i < n; ++i) {
            const QPointF a(xOf(i - 1), yOf(i - 1));
            const QPointF b(xOf(i), yOf(i));
            strokes << QLineF(a, b);
            for (size_t c = columnOf(a.x()); c <= columnOf(b.x()); ++c) {
                const double x = std::clamp(APlot.left() + static_cast<double>(c) + 0.5, a.x(), b.x());
                const double y = b.x() > a.x() ? a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()) : std::min(a.y(), b.y());
                peak[c] = std::min(peak[c], y);
            }
        }
    } else {
        strokes.reserve(static_cast<qsizetype>(2 * columns + 2));
        QPointF previous(xOf(0), yOf(0));
        size_t i = 0;
        while (i < n) {
            const size_t column = columnOf(xOf(i));
            double low = yOf(i);
            double high = low;
            size_t last = i;
            for (++i; i < n && columnOf(xOf(i)) == column; ++i) {
                low = std::max(low, yOf(i));
                high = std::min(high, yOf(i));
                last = i;
            }
            const double x = APlot.left() + static_cast<double>(column) + 0.5;
            if (low - high >= 1)
                strokes << QLineF(x, high, x, low);
            const QPointF point(xOf(last), yOf(last));
            strokes << QLineF(previous, point);
            previous = point;
            peak[column] = std::min(peak[column], high);
        }
    }
    QPolygonF area;
    area.reserve(static_cast<qsizetype>(2 * columns + 2));
    area << QPointF(APlot.left(), APlot.bottom());
    for (size_t c = 0; c < columns; ++c) {
        const double x = APlot.left() + static_cast<double>(c);
        area << QPointF(x, peak[c]) << QPointF(x + 1, peak[c]);
    }
    area << QPointF(APlot.left() + static_cast<double>(columns), APlot.bottom());
    QColor fill = AColor;
    fill.setAlphaF(0.15f);
    // Whole pixel columns need no antialiasing, which keeps the fill cheap for jagged data.
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(fill);
    APainter.drawPolygon(area);
    APainter.setBrush(Qt::NoBrush);
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setPen(QPen(AColor, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    APainter.drawLines(strokes);
}

} // namespace

double NiceCeiling(double AValue)
{
    if (AValue <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(AValue)));
    const double fraction = AValue / power;
    return power * (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10);
}

TTrafficChart::TTrafficChart(QWidget* AParent) : QWidget(AParent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The tooltip follows the mouse from sample to sample.
    setMouseTracking(true);
}

void TTrafficChart::SetPort(const Snmp::TPortInfo* APort)
{
    FPort = APort;
    update();
}

void TTrafficChart::SetScaleSpeed(bool AScaleSpeed)
{
    FScaleSpeed = AScaleSpeed;
    update();
}

QRectF TTrafficChart::PlotRect() const
{
    return QRectF(QPointF(kLeft, kTop), QPointF(width() - kRightGap, height() - kBottomGap));
}

QString TTrafficChart::ToolTipAt(const QPointF& APos) const
{
    const QRectF plot = PlotRect();
    if (FPort == nullptr || FPort->History.size() < 2 || plot.width() < 60 || plot.height() < 40 ||
        !plot.contains(APos))
        return {};
    const Snmp::TPortInfo::THistory& history = FPort->History;
    const double last = static_cast<double>(history.size() - 1);
    const auto index = static_cast<size_t>(std::lround((APos.x() - plot.left()) / plot.width() * last));
    const Snmp::TTrafficSample& sample = history[std::min(index, history.size() - 1)];
    return QStringLiteral("<b>%1</b><br><span style=\"color:%2\">In: %3</span><br><span style=\"color:%4\">Out: %5</span>")
        .arg(Q(Util::FormatTimeText(sample.Time)), Color(App::ChartInColor()).name(), Q(Snmp::FormatRate(sample.InBps)),
             Color(App::ChartOutColor()).name(), Q(Snmp::FormatRate(sample.OutBps)));
}

void TTrafficChart::ShowToolTip(const QPoint& APos)
{
    const QString text = ToolTipAt(APos);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(APos), text, this);
}

bool TTrafficChart::event(QEvent* AEvent)
{
    if (AEvent->type() != QEvent::ToolTip)
        return QWidget::event(AEvent);
    ShowToolTip(static_cast<QHelpEvent*>(AEvent)->pos());
    return true;
}

void TTrafficChart::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (QToolTip::isVisible())
        ShowToolTip(AEvent->position().toPoint());
    QWidget::mouseMoveEvent(AEvent);
}

void TTrafficChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintChart(painter);
}

void TTrafficChart::PaintChart(QPainter& APainter)
{
    const double w = width();
    const double h = height();
    APainter.fillRect(rect(), Color(App::ChartBackColor()));
    const QRectF plot = PlotRect();
    if (plot.width() < 60 || plot.height() < 40)
        return;
    SetFont(APainter, 13);
    APainter.setPen(Color(App::ChartHintColor()));
    if (FPort == nullptr) {
        APainter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                          QStringLiteral("Interface in der Tabelle auswählen, um den Verlauf anzuzeigen."));
        return;
    }
    const Snmp::TPortInfo& port = *FPort;
    const size_t n = port.History.size();

    double top = 0;
    if (FScaleSpeed && port.SpeedBps > 0) {
        top = static_cast<double>(port.SpeedBps);
    } else {
        for (const Snmp::TTrafficSample& sample : port.History)
            top = std::max({top, sample.InBps, sample.OutBps});
        top = NiceCeiling(top * 1.05);
    }
    top = std::max(top, 1000.0);

    SetFont(APainter, 11);
    for (int i = 0; i <= 4; ++i) {
        const double y = plot.bottom() - i * (plot.bottom() - plot.top()) / 4;
        APainter.setPen(QPen(Color(App::ChartGridColor()), 1));
        APainter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        APainter.setPen(Color(App::ChartAxisTextColor()));
        APainter.drawText(QRectF(QPointF(0, y - 9), QPointF(86, y + 9)), Qt::AlignRight | Qt::AlignVCenter,
                          Q(Snmp::FormatRate(top * i / 4)));
    }
    APainter.setPen(QPen(Color(App::ChartFrameColor()), 1));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRect(plot);

    std::string title = port.DisplayName() + "   (Index " + std::to_string(port.IfIndex) + ", " +
                        Snmp::FormatSpeed(port.SpeedBps) + ")";
    if (!port.Description().empty())
        title += "  -  " + port.Description();
    if (!port.IpAddresses.empty())
        title += "  -  " + port.IpText();
    SetFont(APainter, 13, true);
    APainter.setPen(Color(App::ChartTitleColor()));
    APainter.drawText(QRectF(QPointF(kLeft, 4), QPointF(w - kRightGap - 420, 26)),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Q(title));

    SetFont(APainter, 12);
    const QString outText = Q("Out: " + Snmp::FormatRate(port.OutBps) + "  (Peak " + Snmp::FormatRate(port.PeakOut) + ")");
    const QString inText = Q("In: " + Snmp::FormatRate(port.InBps) + "  (Peak " + Snmp::FormatRate(port.PeakIn) + ")");
    const double outWidth = APainter.fontMetrics().horizontalAdvance(outText);
    APainter.setPen(Color(App::ChartOutColor()));
    APainter.drawText(QRectF(QPointF(w - kRightGap - outWidth, 4), QPointF(w - kRightGap, 26)),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, outText);
    APainter.setPen(Color(App::ChartInColor()));
    APainter.drawText(QRectF(QPointF(w - kRightGap - outWidth - 420, 4), QPointF(w - kRightGap - outWidth - 24, 26)),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, inText);

    if (n < 2) {
        SetFont(APainter, 13);
        APainter.setPen(Color(App::ChartHintColor()));
        APainter.drawText(plot, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Warte auf Messwerte ..."));
        return;
    }

    APainter.save();
    APainter.setClipRect(plot);
    APainter.setRenderHint(QPainter::Antialiasing);
    DrawSeries(APainter, port.History, true, top, plot, Color(App::ChartInColor()));
    DrawSeries(APainter, port.History, false, top, plot, Color(App::ChartOutColor()));
    APainter.restore();

    SetFont(APainter, 11);
    APainter.setPen(Color(App::ChartAxisTextColor()));
    const double labelTop = plot.bottom() + 2;
    APainter.drawText(QRectF(QPointF(plot.left(), labelTop), QPointF(plot.left() + 200, h)),
                      Qt::AlignLeft | Qt::AlignTop, Q(Util::FormatTimeText(port.History.front().Time)));
    APainter.drawText(QRectF(QPointF(plot.right() - 200, labelTop), QPointF(plot.right(), h)),
                      Qt::AlignRight | Qt::AlignTop, Q(Util::FormatTimeText(port.History.back().Time)));
    APainter.drawText(QRectF(QPointF(plot.left(), labelTop), QPointF(plot.right(), h)),
                      Qt::AlignHCenter | Qt::AlignTop, QString::number(n) + QStringLiteral(" Messpunkte"));
}

} // namespace Ui
