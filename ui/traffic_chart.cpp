#include "ui/traffic_chart.h"

#include "app/theme/app_theme.h"
#include "monitor/formatting.h"
#include "ui/qt_text.h"
#include "util/number_format.h"
#include "util/ole_date.h"
#include "util/text_format.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Ui {

namespace {

using THistory = Snmp::TPortInfo::THistory;

constexpr double kLeft = 92;
constexpr double kTop = 30;
constexpr double kRightGap = 16;
constexpr double kBottomGap = 24;
constexpr int kAxisFontSize = 11;
constexpr double kSecondsPerDay = 86400;
// Steps between time labels, smallest first. Each divides a day, or is whole days, so labels fall
// on round clock times or on midnight.
constexpr int kLabelSteps[] = {1,    2,    5,     10,    15,    30,    60,    120,    300,    600,
                               900,  1800, 3600,  7200,  10800, 21600, 43200, 86400, 172800, 604800};
// Space between neighbouring labels of the time axis.
constexpr double kLabelGap = 12;

QColor Color(App::TAlphaColor AArgb)
{
    return QColor::fromRgba(AArgb);
}

// The colour of the interface of AIndex among ACount: In's for one alone, else one of a set that
// reads on the dark skins and on the light one.
QColor SeriesColor(size_t AIndex, size_t ACount)
{
    if (ACount <= 1 || AIndex == 0)
        return Color(App::ChartInColor());
    if (AIndex == 1)
        return Color(App::ChartOutColor());
    static const QColor more[] = {QColor(0xE0, 0x8A, 0x1E), QColor(0xB0, 0x5C, 0xD6), QColor(0x2A, 0xA1, 0x98),
                                  QColor(0xD6, 0x4F, 0x5C), QColor(0x7A, 0x9A, 0x2E), QColor(0x8C, 0x6D, 0x46)};
    return more[(AIndex - 2) % std::size(more)];
}

QFont SizedFont(QFont AFont, int APixelSize, bool ABold = false)
{
    AFont.setPixelSize(APixelSize);
    AFont.setBold(ABold);
    return AFont;
}

void SetFont(QPainter& APainter, int APixelSize, bool ABold = false)
{
    APainter.setFont(SizedFont(APainter.font(), APixelSize, ABold));
}

bool PlotIsDrawn(const QRectF& APlot)
{
    return APlot.width() >= 60 && APlot.height() >= 40;
}

// Index of the oldest sample drawn: the first after the last step back in time.
size_t FirstShown(const THistory& AHistory)
{
    size_t first = AHistory.empty() ? 0 : AHistory.size() - 1;
    while (first > 0 && AHistory[first - 1].Time <= AHistory[first].Time)
        --first;
    return first;
}

double MedianStep(const THistory& AHistory, size_t AFirst)
{
    std::vector<double> steps;
    steps.reserve(AHistory.size() - AFirst);
    for (size_t i = AFirst + 1; i < AHistory.size(); ++i)
        steps.push_back(AHistory[i].Time - AHistory[i - 1].Time);
    if (steps.empty())
        return 0;
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return steps.size() % 2 == 1 ? *middle : (*middle + *std::max_element(steps.begin(), middle)) / 2;
}

// Index of the oldest sample drawn, or none while no series is drawn: live it takes two
// samples, a stretch of the past one.
std::optional<size_t> SeriesStart(const THistory* ASeries, bool ALive, const QRectF& APlot)
{
    if (ASeries == nullptr || !PlotIsDrawn(APlot) || ASeries->empty())
        return std::nullopt;
    const size_t first = FirstShown(*ASeries);
    if (ASeries->size() - first < (ALive ? 2u : 1u))
        return std::nullopt;
    return first;
}

// Where times lie along the plot: the oldest sample drawn at the left edge, the newest at the right.
class TTimeAxis {
public:
    // Live: the oldest sample drawn at the left edge, the newest at the right; else the stretch.
    TTimeAxis(const THistory& AHistory, size_t AFirst, const std::optional<std::pair<double, double>>& ASpan,
              const QRectF& APlot)
        : FFirst(ASpan ? ASpan->first : AHistory[AFirst].Time), FLeft(APlot.left()),
          // Samples with the same time still get a usable scale.
          FPixelsPerDay(APlot.width() /
                        std::max((ASpan ? ASpan->second : AHistory.back().Time) - FFirst, 0.001 / kSecondsPerDay))
    {
    }

    double X(double ATime) const { return FLeft + (ATime - FFirst) * FPixelsPerDay; }
    double Time(double AX) const { return FFirst + (AX - FLeft) / FPixelsPerDay; }
    double PixelsPerSecond() const { return FPixelsPerDay / kSecondsPerDay; }
    double PixelsPerDay() const { return FPixelsPerDay; }

private:
    double FFirst;
    double FLeft;
    double FPixelsPerDay;
};

QString SampleCountText(size_t ACount)
{
    return QString::number(ACount) + QStringLiteral(" Messpunkte");
}

// A time label: the date where the step is whole days, else the clock time.
QString ClockText(double ATime, double AStep)
{
    if (AStep >= kSecondsPerDay) {
        const Util::TLocalDateTime date = Util::DecodeOleDate(ATime);
        return Q(Util::Format("%02d.%02d.", date.Day, date.Month));
    }
    if (AStep < 60)
        return Q(Util::FormatTimeText(ATime));
    const Util::TLocalDateTime time = Util::DecodeOleDate(ATime);
    return Q(Util::Format("%02d%s%02d", time.Hour, Util::NumberFormat().TimeSeparator.c_str(), time.Minute));
}

// One direction of the history as filled areas under lines, one per run, clipped to the plot by
// the caller. Samples are taken one pixel column at a time: within a column the line becomes its
// span from the lowest to the highest value, so the work for the strokes stays bounded by the
// width however long the history is. The area is filled one pixel column at a time, up to the
// line's highest point in that column: a single polygon through a jagged history costs the
// rasteriser far more than the strips. Columns no run reaches keep no fill.
void DrawSeries(QPainter& APainter, const THistory& AHistory, const std::vector<TSampleRun>& ARuns,
                const TTimeAxis& AAxis, bool AInbound, double AMax, const QRectF& APlot, const QColor& AColor,
                bool AFill = true)
{
    const auto pointOf = [&](const Snmp::TTrafficSample& ASample) {
        const double value = AInbound ? ASample.InBps : ASample.OutBps;
        return QPointF(AAxis.X(ASample.Time), std::max(APlot.top(), APlot.bottom() - value / AMax * APlot.height()));
    };
    const auto columns = static_cast<size_t>(std::max(1.0, std::ceil(APlot.width())));
    // Highest point (smallest y) of the lines in every pixel column.
    std::vector<double> peak(columns + 1, APlot.bottom());
    const auto columnOf = [&](double AX) {
        return std::min(columns, static_cast<size_t>(std::max(0.0, AX - APlot.left())));
    };
    // Raises the fill to a line from AFrom to ATo (left to right) in every column the line crosses.
    const auto raiseFill = [&](const QPointF& AFrom, const QPointF& ATo) {
        for (size_t c = columnOf(AFrom.x()); c <= columnOf(ATo.x()); ++c) {
            const double x = std::clamp(APlot.left() + static_cast<double>(c) + 0.5, AFrom.x(), ATo.x());
            const double y = ATo.x() > AFrom.x() ? AFrom.y() + (ATo.y() - AFrom.y()) * (x - AFrom.x()) / (ATo.x() - AFrom.x())
                                                 : std::min(AFrom.y(), ATo.y());
            peak[c] = std::min(peak[c], y);
        }
    };
    QList<QLineF> strokes;
    QList<QPointF> dots;
    for (const TSampleRun& run : ARuns) {
        const size_t firstColumn = columnOf(AAxis.X(AHistory[run.First].Time));
        size_t column = firstColumn;
        // Last point of the run's previous column.
        std::optional<QPointF> previous;
        for (size_t i = run.First; i <= run.Last;) {
            const QPointF entry = pointOf(AHistory[i]);
            column = columnOf(entry.x());
            double low = entry.y();
            double high = low;
            QPointF exit = entry;
            for (++i; i <= run.Last; ++i) {
                const QPointF point = pointOf(AHistory[i]);
                if (columnOf(point.x()) != column)
                    break;
                low = std::max(low, point.y());
                high = std::min(high, point.y());
                exit = point;
            }
            if (previous) {
                strokes << QLineF(*previous, entry);
                raiseFill(*previous, entry);
            }
            const double x = APlot.left() + static_cast<double>(column) + 0.5;
            if (low - high >= 1)
                strokes << QLineF(x, high, x, low);
            peak[column] = std::min(peak[column], high);
            previous = exit;
        }
        // A run within one column, an isolated sample above all, would all but vanish as a line.
        if (column == firstColumn && (dots.isEmpty() || columnOf(dots.back().x()) != column))
            dots << pointOf(AHistory[run.First]);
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
    if (AFill) {
        // Whole pixel columns need no antialiasing, which keeps the fill cheap for jagged data.
        APainter.setRenderHint(QPainter::Antialiasing, false);
        APainter.setPen(Qt::NoPen);
        APainter.setBrush(fill);
        APainter.drawPolygon(area);
    }
    APainter.setBrush(Qt::NoBrush);
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setPen(QPen(AColor, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    APainter.drawLines(strokes);
    APainter.setPen(QPen(AColor, 4, Qt::SolidLine, Qt::RoundCap));
    APainter.drawPoints(dots);
}

// The stretches between runs: live, where the device did not answer ("Ausfall"); in the past, and
// before a measurement began (the stretch ends at one of AStarts, the first samples of the
// measurements), where nothing was measured or recorded ("Keine Werte").
std::vector<TChartGap> GapsOf(const THistory& AHistory, const std::vector<TSampleRun>& ARuns, bool ALive,
                              const std::vector<double>& AStarts)
{
    std::vector<TChartGap> gaps;
    for (size_t i = 1; i < ARuns.size(); ++i) {
        const double from = AHistory[ARuns[i - 1].Last].Time;
        const double to = AHistory[ARuns[i].First].Time;
        const bool outage = ALive && !std::ranges::binary_search(AStarts, to);
        gaps.push_back({from, to,
                        (outage ? QStringLiteral("Ausfall ") : QStringLiteral("Keine Werte ")) + ClockText(from, 1) +
                            QStringLiteral("–") + ClockText(to, 1)});
    }
    return gaps;
}

// The stretches between runs as shaded bands over the plot's height, each with its text at its
// top where it fits.
void DrawGaps(QPainter& APainter, const std::vector<TChartGap>& AGaps, const TTimeAxis& AAxis, const QRectF& APlot)
{
    QColor band = Color(App::AlarmTextColor());
    band.setAlpha(40);
    const QFontMetricsF metrics(APainter.font());
    for (const TChartGap& gap : AGaps) {
        const QRectF area(QPointF(AAxis.X(gap.From), APlot.top()), QPointF(AAxis.X(gap.To), APlot.bottom()));
        APainter.fillRect(area, band);
        if (metrics.horizontalAdvance(gap.Text) + 6 > area.width())
            continue;
        APainter.setPen(Color(App::AlarmTextColor()));
        APainter.drawText(area.adjusted(3, 2, -3, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, gap.Text);
    }
}

// The band from the minimum to the maximum of each minute of one direction, one polygon per run.
// A run with more minutes than the plot has pixel columns is taken a column at a time (the lowest
// minimum and the highest maximum in it), so that a month costs no more than the width.
void DrawBand(QPainter& APainter, const TChartPast& APast, const std::vector<TSampleRun>& ARuns, const TTimeAxis& AAxis,
              bool AInbound, double AMax, const QRectF& APlot, const QColor& AColor)
{
    const auto y = [&](const Snmp::TTrafficSample& ASample) {
        const double value = AInbound ? ASample.InBps : ASample.OutBps;
        return std::max(APlot.top(), APlot.bottom() - value / AMax * APlot.height());
    };
    const auto columns = static_cast<size_t>(std::max(1.0, std::ceil(APlot.width())));
    QColor fill = AColor;
    fill.setAlphaF(0.22f);
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(fill);
    std::vector<std::pair<double, double>> column;   // per pixel column: highest and lowest y
    for (const TSampleRun& run : ARuns) {
        QPolygonF band;
        if (run.Last - run.First + 1 <= columns) {
            for (size_t i = run.First; i <= run.Last; ++i)
                band << QPointF(AAxis.X(APast.Mean[i].Time), y(APast.High[i]));
            for (size_t i = run.Last + 1; i-- > run.First;)
                band << QPointF(AAxis.X(APast.Mean[i].Time), y(APast.Low[i]));
        } else {
            const double left = AAxis.X(APast.Mean[run.First].Time);
            column.assign(columns + 1, {APlot.bottom(), APlot.top()});
            size_t firstColumn = columns;
            size_t lastColumn = 0;
            for (size_t i = run.First; i <= run.Last; ++i) {
                const double x = std::clamp(AAxis.X(APast.Mean[i].Time) - APlot.left(), 0.0, static_cast<double>(columns));
                const auto c = static_cast<size_t>(x);
                column[c].first = std::min(column[c].first, y(APast.High[i]));
                column[c].second = std::max(column[c].second, y(APast.Low[i]));
                firstColumn = std::min(firstColumn, c);
                lastColumn = std::max(lastColumn, c);
            }
            for (size_t c = firstColumn; c <= lastColumn; ++c) {
                // A column no minute falls in (rounding) takes its left neighbour's.
                if (column[c].first > column[c].second && c > firstColumn)
                    column[c] = column[c - 1];
                const double x = std::max(left, APlot.left() + static_cast<double>(c));
                band << QPointF(x, column[c].first) << QPointF(APlot.left() + static_cast<double>(c) + 1, column[c].first);
            }
            for (size_t c = lastColumn + 1; c-- > firstColumn;)
                band << QPointF(APlot.left() + static_cast<double>(c) + 1, column[c].second)
                     << QPointF(APlot.left() + static_cast<double>(c), column[c].second);
        }
        APainter.drawPolygon(band);
    }
    APainter.restore();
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

std::vector<TSampleRun> ChartRuns(const THistory& AHistory)
{
    std::vector<TSampleRun> runs;
    if (AHistory.empty())
        return runs;
    const size_t first = FirstShown(AHistory);
    const double longestStep = 2 * MedianStep(AHistory, first);
    runs.push_back({first, first});
    for (size_t i = first + 1; i < AHistory.size(); ++i) {
        if (AHistory[i].Time - AHistory[i - 1].Time > longestStep)
            runs.push_back({i, i});
        else
            runs.back().Last = i;
    }
    return runs;
}

TTrafficChart::TTrafficChart(QWidget* AParent) : QWidget(AParent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The tooltip follows the mouse from sample to sample.
    setMouseTracking(true);
    // In the corner left of the title, above the rate axis.
    FCbRange = new QComboBox(this);
    FCbRange->setObjectName(QStringLiteral("FCbRange"));
    FCbRange->addItems({QStringLiteral("Live"), QStringLiteral("15 min"), QStringLiteral("1 h"), QStringLiteral("24 h"),
                        QStringLiteral("7 Tage"), QStringLiteral("30 Tage"), QStringLiteral("Frei ...")});
    FCbRange->setToolTip(QStringLiteral("Zeitraum des Diagramms; Mausrad: zoomen, Ziehen: verschieben"));
    FCbRange->setGeometry(4, 2, static_cast<int>(kLeft) - 8, 20);
    connect(FCbRange, &QComboBox::activated, this, [this](int AIndex) { ChooseRange(AIndex, Util::NowOleDate()); });
    PlaceRange();
}

void TTrafficChart::ChooseRange(int AIndex, double ANow)
{
    if (AIndex == FreeRange) {
        // Starting with the stretch shown, or the last hour.
        const std::pair<double, double> shown = FSpan ? *FSpan : std::pair(ANow - RangeDays[2], ANow);
        const auto chosen = OnAskFreeRange ? OnAskFreeRange(shown.first, shown.second) : std::nullopt;
        if (chosen) {
            WantSpan(chosen->first, chosen->second);
            FRangeIndex = FreeRange;
        }
        // Cancelled: the list says what is shown.
        FCbRange->setCurrentIndex(FRangeIndex);
        return;
    }
    if (AIndex <= 0 || AIndex >= static_cast<int>(std::size(RangeDays))) {
        ShowLive();
        return;
    }
    WantSpan(ANow - RangeDays[AIndex], ANow);
    FRangeIndex = AIndex;
    FCbRange->setCurrentIndex(AIndex);
}

void TTrafficChart::WantSpan(double AFrom, double ATo)
{
    // From a minute to the longest time minutes are kept.
    constexpr double shortest = 60 / kSecondsPerDay;
    constexpr double longest = 3660;
    const double middle = (AFrom + ATo) / 2;
    const double half = std::clamp(ATo - AFrom, shortest, longest) / 2;
    FSpan = std::pair(middle - half, middle + half);
    if (OnSpanWanted)
        OnSpanWanted(FSpan->first, FSpan->second);
    update();
}

void TTrafficChart::WantSpanAgain()
{
    if (!FSpan)
        return;
    FPast.reset();
    WantSpan(FSpan->first, FSpan->second);
}

void TTrafficChart::ShowPast(TChartPast APast)
{
    if (!FSpan || APast.From != FSpan->first || APast.To != FSpan->second)
        return;
    FPast = std::move(APast);
    update();
}

void TTrafficChart::ShowLive()
{
    FSpan.reset();
    FPast.reset();
    FRangeIndex = 0;
    FCbRange->setCurrentIndex(0);
    update();
}

void TTrafficChart::wheelEvent(QWheelEvent* AEvent)
{
    const QRectF plot = PlotRect();
    const THistory* series = Series();
    const std::optional<size_t> first = SeriesStart(series, Live(), plot);
    if ((!first && Live()) || !Single()) {
        QWidget::wheelEvent(AEvent);
        return;
    }
    // Live, the stretch drawn becomes the one zoomed.
    const std::pair<double, double> span =
        FSpan ? *FSpan : std::pair((*series)[*first].Time, series->back().Time);
    const double at = span.first + (span.second - span.first) *
                                       std::clamp((AEvent->position().x() - plot.left()) / plot.width(), 0.0, 1.0);
    // Forward (away from the user) zooms in.
    const double factor = AEvent->angleDelta().y() > 0 ? 0.8 : 1.25;
    WantSpan(at - (at - span.first) * factor, at + (span.second - at) * factor);
    FRangeIndex = FreeRange;
    FCbRange->setCurrentIndex(FreeRange);
    AEvent->accept();
}

void TTrafficChart::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton && FSpan && PlotRect().contains(AEvent->position()))
        FDragX = AEvent->position().x();
    QWidget::mousePressEvent(AEvent);
}

void TTrafficChart::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton && FDragX && FSpan) {
        // The time under the pointer stays under it: dragging right shows earlier times.
        const double days = (AEvent->position().x() - *FDragX) / PlotRect().width() * (FSpan->second - FSpan->first);
        FDragX.reset();
        if (days != 0) {
            WantSpan(FSpan->first - days, FSpan->second - days);
            FRangeIndex = FreeRange;
            FCbRange->setCurrentIndex(FreeRange);
        }
    }
    QWidget::mouseReleaseEvent(AEvent);
}

void TTrafficChart::SetPort(const Snmp::TPortInfo* APort)
{
    SetPorts(APort != nullptr ? std::vector<const Snmp::TPortInfo*>{APort} : std::vector<const Snmp::TPortInfo*>{});
}

void TTrafficChart::SetPorts(std::vector<const Snmp::TPortInfo*> APorts)
{
    FPorts = std::move(APorts);
    FPort = FPorts.empty() ? nullptr : FPorts.front();
    if (!Single() && !Live())
        ShowLive();
    PlaceRange();
    update();
}

void TTrafficChart::SetSeries(TChartSeries ASeries)
{
    FSeries = ASeries;
    if (!Single() && !Live())
        ShowLive();
    PlaceRange();
    update();
}

void TTrafficChart::PlaceRange()
{
    // Only beside a chart that is drawn; the recorded past holds only the bits of one interface.
    FCbRange->setVisible(FPort != nullptr && PlotIsDrawn(PlotRect()));
    FCbRange->setEnabled(Single());
}

void TTrafficChart::resizeEvent(QResizeEvent* AEvent)
{
    PlaceRange();
    QWidget::resizeEvent(AEvent);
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

const THistory* TTrafficChart::Series() const
{
    if (FSpan)
        return FPast ? &FPast->Mean : nullptr;
    if (FPort == nullptr)
        return nullptr;
    FConverted.clear();
    if (FSeries != TChartSeries::csBits) {
        // The counts as in and out samples; a sample that has neither value is left out.
        using TPair = std::pair<float, float>;
        const auto pick = [this](const Snmp::TCountSample& ACounts) -> TPair {
            switch (FSeries) {
            case TChartSeries::csPackets: return {ACounts.InPackets, ACounts.OutPackets};
            case TChartSeries::csErrors: return {ACounts.InErrors, ACounts.OutErrors};
            default: return {ACounts.InDiscards, ACounts.OutDiscards};
            }
        };
        for (const Snmp::TPortInfo* port : FPorts) {
            THistory& values = FConverted.emplace_back();
            for (const Snmp::TCountSample& counts : port->Counts) {
                const auto [in, out] = pick(counts);
                if (!std::isnan(in) || !std::isnan(out))
                    values.push_back({counts.Time, std::isnan(in) ? 0.0 : in, std::isnan(out) ? 0.0 : out});
            }
        }
    }
    return &Drawn(0);
}

const THistory& TTrafficChart::Drawn(size_t AIndex) const
{
    return FSeries == TChartSeries::csBits ? FPorts[AIndex]->History : FConverted[AIndex];
}

QString TTrafficChart::ValueText(double AValue) const
{
    if (FSeries == TChartSeries::csBits)
        return Q(Snmp::FormatRate(AValue));
    // Counts per second: whole numbers from ten on, else one decimal; thousands as "k", millions as "M".
    const std::pair<double, const char*> scales[] = {{1e6, " M/s"}, {1e3, " k/s"}, {1, " /s"}};
    for (const auto& [scale, unit] : scales) {
        if (AValue >= scale || scale == 1) {
            const double scaled = AValue / scale;
            return Q(Util::FormatFixed(scaled, scaled >= 10 || scaled == 0 ? 0 : 1) + unit);
        }
    }
    return {};
}

QString TTrafficChart::ToolTipAt(const QPointF& APos) const
{
    const QRectF plot = PlotRect();
    const THistory* series = Series();
    const std::optional<size_t> first = SeriesStart(series, Live(), plot);
    if (!first || !plot.contains(APos))
        return {};
    const THistory& history = *series;
    const double time = TTimeAxis(history, *first, FSpan, plot).Time(APos.x());
    const auto nearestIn = [time](const THistory& AHistory, size_t AFirst) {
        const auto begin = AHistory.begin() + static_cast<std::ptrdiff_t>(AFirst);
        auto nearest = std::ranges::lower_bound(begin, AHistory.end(), time, {}, &Snmp::TTrafficSample::Time);
        if (nearest == AHistory.end() || (nearest != begin && time - std::prev(nearest)->Time < nearest->Time - time))
            --nearest;
        return nearest;
    };
    const auto nearest = nearestIn(history, *first);
    if (!Single()) {
        // Each interface's values nearest to the time, in its colour.
        QString text = QStringLiteral("<b>%1</b>").arg(Q(Util::FormatTimeText(nearest->Time)));
        for (size_t k = 0; k < FPorts.size(); ++k) {
            const THistory& values = Drawn(k);
            if (values.empty())
                continue;
            const auto sample = nearestIn(values, FirstShown(values));
            text += QStringLiteral("<br><span style=\"color:%1\">%2: In %3, Out %4</span>")
                        .arg(SeriesColor(k, FPorts.size()).name(), Q(FPorts[k]->DisplayName()).toHtmlEscaped(),
                             ValueText(sample->InBps), ValueText(sample->OutBps));
        }
        return text;
    }
    return QStringLiteral("<b>%1</b><br><span style=\"color:%2\">In: %3</span><br><span style=\"color:%4\">Out: %5</span>")
        .arg(Q(Live() ? Util::FormatTimeText(nearest->Time) : Util::FormatDateTimeText(nearest->Time)),
             Color(App::ChartInColor()).name(), ValueText(nearest->InBps), Color(App::ChartOutColor()).name(),
             ValueText(nearest->OutBps));
}

TTrafficChart::TTitleLine TTrafficChart::TitleLine() const
{
    const Snmp::TPortInfo& port = *FPort;
    const double right = width() - kRightGap;
    TTitleLine line;
    line.Out = Q("Out: " + Snmp::FormatRate(port.OutBps) + "  (Peak " + Snmp::FormatRate(port.PeakOut) + ")");
    line.In = Q("In: " + Snmp::FormatRate(port.InBps) + "  (Peak " + Snmp::FormatRate(port.PeakIn) + ")");
    const QFontMetricsF rates(SizedFont(font(), 12));
    const double outWidth = rates.horizontalAdvance(line.Out);
    line.OutBox = QRectF(QPointF(right - outWidth, 4), QPointF(right, 26));
    // The In box's place depends on the width of the Out text, not of the In text.
    line.InBox = QRectF(QPointF(right - outWidth - 420, 4), QPointF(right - outWidth - 24, 26));
    const double inLeft = line.InBox.right() - rates.horizontalAdvance(line.In);
    line.TitleBox = QRectF(QPointF(kLeft, 4), QPointF(std::min(right - 420, inLeft - 24), 26));

    std::string title = port.DisplayName() + "   (Index " + std::to_string(port.IfIndex) + ", " +
                        Snmp::FormatSpeed(port.SpeedBps) + ")";
    if (!port.Description().empty())
        title += "  -  " + port.Description();
    if (!port.IpAddresses.empty())
        title += "  -  " + port.IpText();
    line.Title = QFontMetricsF(SizedFont(font(), 13, true))
                     .elidedText(Q(title), Qt::ElideRight, std::max(0.0, line.TitleBox.width()));
    return line;
}

QString TTrafficChart::TitleText() const
{
    return FPort != nullptr ? TitleLine().Title : QString();
}

std::vector<TTimeLabel> TTrafficChart::TimeLabels() const
{
    const QRectF plot = PlotRect();
    const THistory* series = Series();
    const std::optional<size_t> first = SeriesStart(series, Live(), plot);
    if (!first)
        return {};
    const THistory& history = *series;
    const TTimeAxis axis(history, *first, FSpan, plot);
    QFont axisFont = font();
    axisFont.setPixelSize(kAxisFontSize);
    const QFontMetricsF metrics(axisFont);
    // Seconds are written only while the step is shorter than a minute, dates for whole days.
    const auto roomFor = [&](double AStep) { return metrics.horizontalAdvance(ClockText(0, AStep)) + kLabelGap; };
    const auto fits = [&](int AStep) { return AStep * axis.PixelsPerSecond() >= roomFor(AStep); };
    const int* found = std::ranges::find_if(kLabelSteps, fits);
    const double largest = std::end(kLabelSteps)[-1];
    // Beyond the largest step (a long poll interval), whole multiples of it.
    const double step = found != std::end(kLabelSteps)
                            ? *found
                            : largest * std::ceil(roomFor(largest) / (largest * axis.PixelsPerSecond()));
    // Clear of the rate label beside the bottom grid line and of the sample count on the right.
    const double left = plot.left() - 2;
    const double right = plot.right() - metrics.horizontalAdvance(SampleCountText(history.size() - *first)) - kLabelGap;
    std::vector<TTimeLabel> labels;
    const double firstSecond = (FSpan ? FSpan->first : history[*first].Time) * kSecondsPerDay;
    const double lastSecond = (FSpan ? FSpan->second : history.back().Time) * kSecondsPerDay;
    for (double k = std::ceil(firstSecond / step); k * step <= lastSecond; ++k) {
        const double time = k * step / kSecondsPerDay;
        const double x = axis.X(time);
        QString text = ClockText(time, step);
        const double half = metrics.horizontalAdvance(text) / 2;
        if (x - half >= left && x + half <= right)
            labels.push_back({time, x, std::move(text)});
    }
    return labels;
}

std::vector<TChartGap> TTrafficChart::Gaps() const
{
    const THistory* series = Series();
    if (series == nullptr || FPorts.size() > 1)
        return {};
    return GapsOf(*series, ChartRuns(*series), Live(), FPort->MeasurementStarts);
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
    const double h = height();
    APainter.fillRect(rect(), Color(App::ChartBackColor()));
    const QRectF plot = PlotRect();
    if (!PlotIsDrawn(plot))
        return;
    SetFont(APainter, 13);
    APainter.setPen(Color(App::ChartHintColor()));
    if (FPort == nullptr) {
        APainter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                          QStringLiteral("Interface in der Tabelle auswählen, um den Verlauf anzuzeigen."));
        return;
    }
    const Snmp::TPortInfo& port = *FPort;
    static const THistory none;
    const THistory& history = Series() != nullptr ? *Series() : none;
    const bool minutes = FPast && !FPast->High.empty();
    const size_t first = FirstShown(history);
    const size_t n = history.size() - first;

    const bool bits = FSeries == TChartSeries::csBits;
    double top = 0;
    if (FScaleSpeed && bits && port.SpeedBps > 0) {
        for (const Snmp::TPortInfo* shown : FPorts)
            top = std::max(top, static_cast<double>(shown->SpeedBps));
    } else if (Single()) {
        const THistory& highest = minutes ? FPast->High : history;
        for (size_t i = minutes ? 0 : first; i < highest.size(); ++i)
            top = std::max({top, highest[i].InBps, highest[i].OutBps});
        top = NiceCeiling(top * 1.05);
    } else {
        for (size_t k = 0; k < FPorts.size(); ++k)
            for (const Snmp::TTrafficSample& sample : Drawn(k))
                top = std::max({top, sample.InBps, sample.OutBps});
        top = NiceCeiling(top * 1.05);
    }
    // Bits from 1 kbit/s, counts from one a second.
    top = std::max(top, bits ? 1000.0 : 1.0);

    SetFont(APainter, kAxisFontSize);
    for (int i = 0; i <= 4; ++i) {
        const double y = plot.bottom() - i * (plot.bottom() - plot.top()) / 4;
        APainter.setPen(QPen(Color(App::ChartGridColor()), 1));
        APainter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        APainter.setPen(Color(App::ChartAxisTextColor()));
        APainter.drawText(QRectF(QPointF(0, y - 9), QPointF(86, y + 9)), Qt::AlignRight | Qt::AlignVCenter,
                          ValueText(top * i / 4));
    }
    APainter.setPen(QPen(Color(App::ChartFrameColor()), 1));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRect(plot);

    if (Single()) {
        const TTitleLine line = TitleLine();
        SetFont(APainter, 13, true);
        APainter.setPen(Color(App::ChartTitleColor()));
        APainter.drawText(line.TitleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.Title);
        SetFont(APainter, 12);
        APainter.setPen(Color(App::ChartOutColor()));
        APainter.drawText(line.OutBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, line.Out);
        APainter.setPen(Color(App::ChartInColor()));
        APainter.drawText(line.InBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, line.In);
    } else {
        // The series, then the interfaces in their colours as far as they fit.
        SetFont(APainter, 13, true);
        const QFontMetricsF metrics(APainter.font());
        double x = kLeft;
        const double right = width() - kRightGap;
        const auto draw = [&](const QString& AText, const QColor& AColor) {
            const QString text = metrics.elidedText(AText, Qt::ElideRight, std::max(0.0, right - x));
            APainter.setPen(AColor);
            APainter.drawText(QRectF(QPointF(x, 4), QPointF(right, 26)), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              text);
            x += metrics.horizontalAdvance(text) + 14;
        };
        draw(Q(ChartSeriesCaptions[static_cast<size_t>(FSeries)]) +
                 (FPorts.size() > 1 ? QStringLiteral(" (In kräftig, Out blass):") : QStringLiteral(":")),
             Color(App::ChartTitleColor()));
        if (FPorts.size() == 1) {
            draw(Q(port.DisplayName()), Color(App::ChartTitleColor()));
            draw(QStringLiteral("In"), Color(App::ChartInColor()));
            draw(QStringLiteral("Out"), Color(App::ChartOutColor()));
        }
        for (size_t k = 0; FPorts.size() > 1 && k < FPorts.size() && x < right; ++k)
            draw(Q(FPorts[k]->DisplayName()), SeriesColor(k, FPorts.size()));
    }

    if (n < (Live() ? 2u : 1u)) {
        SetFont(APainter, 13);
        APainter.setPen(Color(App::ChartHintColor()));
        const QString hint = Live() ? QStringLiteral("Warte auf Messwerte ...")
                             : FPast ? QStringLiteral("Keine Aufzeichnung in diesem Zeitraum.")
                                     : QStringLiteral("Aufzeichnung wird gelesen ...");
        APainter.drawText(plot, Qt::AlignCenter | Qt::TextSingleLine, hint);
        return;
    }

    const std::vector<TTimeLabel> labels = TimeLabels();
    APainter.setPen(QPen(Color(App::ChartGridColor()), 1));
    for (const TTimeLabel& label : labels)
        APainter.drawLine(QPointF(label.X, plot.top() + 1), QPointF(label.X, plot.bottom() - 1));

    APainter.save();
    APainter.setClipRect(plot);
    APainter.setRenderHint(QPainter::Antialiasing);
    const std::vector<TSampleRun> runs = ChartRuns(history);
    const TTimeAxis axis(history, first, FSpan, plot);
    SetFont(APainter, kAxisFontSize);
    if (FPorts.size() <= 1)
        DrawGaps(APainter, GapsOf(history, runs, Live(), port.MeasurementStarts), axis, plot);
    if (minutes) {
        DrawBand(APainter, *FPast, runs, axis, true, top, plot, Color(App::ChartInColor()));
        DrawBand(APainter, *FPast, runs, axis, false, top, plot, Color(App::ChartOutColor()));
    }
    if (FPorts.size() <= 1) {
        DrawSeries(APainter, history, runs, axis, true, top, plot, Color(App::ChartInColor()));
        DrawSeries(APainter, history, runs, axis, false, top, plot, Color(App::ChartOutColor()));
    } else {
        // One colour per interface, Out paler than In, lines only: fills over each other would
        // hide the lines.
        for (size_t k = 0; k < FPorts.size(); ++k) {
            const THistory& values = Drawn(k);
            const QColor color = SeriesColor(k, FPorts.size());
            const std::vector<TSampleRun> own = k == 0 ? runs : ChartRuns(values);
            if (own.empty())
                continue;
            QColor faded = color;
            faded.setAlphaF(0.45f);
            DrawSeries(APainter, values, own, axis, true, top, plot, color, false);
            DrawSeries(APainter, values, own, axis, false, top, plot, faded, false);
        }
    }
    APainter.restore();

    SetFont(APainter, kAxisFontSize);
    APainter.setPen(Color(App::ChartAxisTextColor()));
    const double labelTop = plot.bottom() + 2;
    for (const TTimeLabel& label : labels)
        APainter.drawText(QRectF(QPointF(label.X - 100, labelTop), QPointF(label.X + 100, h)),
                          Qt::AlignHCenter | Qt::AlignTop, label.Text);
    APainter.drawText(QRectF(QPointF(plot.left(), labelTop), QPointF(plot.right(), h)), Qt::AlignRight | Qt::AlignTop,
                      minutes ? QString::number(n) + QStringLiteral(" Minuten") : SampleCountText(n));
}

} // namespace Ui
