#pragma once

#include "monitor/port_info.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;

namespace Ui {

// The smallest of 1, 2, 5 or 10 times a power of ten that is not below AValue (1 for AValue <= 0).
double NiceCeiling(double AValue);

// Samples First to Last (both included) of a history, drawn as one connected line.
struct TSampleRun {
    size_t First = 0;
    size_t Last = 0;

    bool operator==(const TSampleRun&) const = default;
};

// The stretches of the history that the chart draws, oldest first. A step in time longer than
// twice the median step breaks the line: the median stays the usual spacing with a few outages
// in the history, whether the device refreshes its counters every poll or every few polls.
// Samples before the last step back in time (the wall clock set back) are not drawn, so that
// time only grows along the axis.
std::vector<TSampleRun> ChartRuns(const Snmp::TPortInfo::THistory& AHistory);

// A clock time written under the plot, centred on X.
struct TTimeLabel {
    double Time = 0;   // local OLE date
    double X = 0;
    QString Text;
};

// A stretch without samples between two drawn ones, with the text drawn over it.
struct TChartGap {
    double From = 0;   // local OLE dates
    double To = 0;
    QString Text;      // "Ausfall 10:00:05–10:00:40" or "Keine Werte ..."
};

// A stretch of the recorded past: the samples, or the averages of 1-minute rows with their
// minima and maxima (Low and High, one per average; empty for samples), over From to To.
struct TChartPast {
    double From = 0;   // local OLE dates
    double To = 0;
    Snmp::TPortInfo::THistory Mean;
    Snmp::TPortInfo::THistory Low;
    Snmp::TPortInfo::THistory High;
};

// What the chart draws of its interfaces, in and out each.
enum class TChartSeries { csBits, csPackets, csErrors, csDiscards };
// The captions of the series' list, by TChartSeries.
inline constexpr std::array<const char*, 4> ChartSeriesCaptions = {"Bits/s", "Pakete/s", "Fehler/s", "Discards/s"};

// The rate history of one interface as two filled line graphs over a time axis. Live, it reads
// the interface at every paint and keeps nothing between paints; the window tells it which
// interface and scale to use. A range chosen in its corner ("15 min" to "30 Tage"), the mouse
// wheel (zoom around the pointer) and dragging (pan) ask the window for a stretch of the past
// (OnSpanWanted), which it then draws until "Live" is chosen again; minute rows as their average
// with a band from minimum to maximum. A gap in the history (live an outage, in the past also a
// time nothing was recorded) is a shaded band with its times. Hovering over the plot shows the
// time and rates of the nearest sample. Packets, errors or discards per second, and several
// interfaces at once (a colour each, Out paler than In), are drawn live only.
class TTrafficChart : public QWidget {
public:
    // The ranges of the corner's list, Live first.
    static constexpr double RangeDays[] = {0, 15.0 / 1440, 1.0 / 24, 1, 7, 30};
    static constexpr int FreeRange = 6;

    explicit TTrafficChart(QWidget* AParent = nullptr);

    // Called with the stretch (local OLE dates) to read whenever the user asks for another one.
    std::function<void(double AFrom, double ATo)> OnSpanWanted;
    // "Frei ..." of the corner's list: asks for a stretch, starting with the one shown.
    std::function<std::optional<std::pair<double, double>>(double AFrom, double ATo)> OnAskFreeRange;
    // Draws a stretch of the past (kept until ShowLive); one that no longer matches the last
    // stretch asked for is dropped.
    void ShowPast(TChartPast APast);
    void ShowLive();
    bool Live() const noexcept { return !FSpan.has_value(); }
    // The stretch asked for last; nothing while live.
    std::optional<std::pair<double, double>> Span() const { return FSpan; }
    // Chooses a range of the corner's list (an index of RangeDays, or FreeRange) ending at ANow.
    void ChooseRange(int AIndex, double ANow);
    // Asks for the stretch shown once more (another interface chosen).
    void WantSpanAgain();

    // The interface to draw, or none; the object must outlive the chart's use of it.
    void SetPort(const Snmp::TPortInfo* APort);
    // The interfaces to draw; the first is the one of the recorded past.
    void SetPorts(std::vector<const Snmp::TPortInfo*> APorts);
    void SetSeries(TChartSeries ASeries);
    TChartSeries SeriesShown() const noexcept { return FSeries; }
    // Scale the rate axis to the port speed instead of the history's peak.
    void SetScaleSpeed(bool AScaleSpeed);
    // The tooltip (rich text) for a point of the widget: time, In and Out rate of the sample
    // nearest to it in time, in the series' colours; empty outside a drawn series.
    QString ToolTipAt(const QPointF& APos) const;
    // The labels of the time axis for the current interface and size, left to right: round
    // clock times, as many as fit side by side; none while no series is drawn.
    std::vector<TTimeLabel> TimeLabels() const;
    // The gaps drawn for one interface, oldest first: live where the device did not answer
    // ("Ausfall"), in the past and before a measurement began where nothing was measured
    // ("Keine Werte"); none for several interfaces.
    std::vector<TChartGap> Gaps() const;
    // The title line as drawn at the current width, cut with "…" short of the rate texts;
    // empty without an interface.
    QString TitleText() const;

protected:
    bool event(QEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    // The line above the plot: the title on the left, the In and Out rates on the right.
    struct TTitleLine {
        QString Title;
        QRectF TitleBox;
        QString In;
        QRectF InBox;
        QString Out;
        QRectF OutBox;
    };

    QRectF PlotRect() const;
    TTitleLine TitleLine() const;
    void ShowToolTip(const QPoint& APos);
    void PaintChart(QPainter& APainter);

    void PlaceRange();
    // The samples drawn: the port's history live, else the past shown.
    const Snmp::TPortInfo::THistory* Series() const;
    // The bits of one interface: the title line of rates and the recorded past.
    bool Single() const noexcept { return FSeries == TChartSeries::csBits && FPorts.size() <= 1; }
    // The values drawn of the interface of AIndex, as in and out samples; Series() makes them.
    const Snmp::TPortInfo::THistory& Drawn(size_t AIndex) const;
    // The value of the series as the axis and the tooltip write it.
    QString ValueText(double AValue) const;
    // Asks for a stretch of the past.
    void WantSpan(double AFrom, double ATo);

    const Snmp::TPortInfo* FPort = nullptr;   // the first of FPorts
    std::vector<const Snmp::TPortInfo*> FPorts;
    TChartSeries FSeries = TChartSeries::csBits;
    mutable std::vector<Snmp::TPortInfo::THistory> FConverted;   // by interface, other series than bits
    bool FScaleSpeed = false;
    QComboBox* FCbRange = nullptr;
    int FRangeIndex = 0;   // of the list's entry shown
    std::optional<std::pair<double, double>> FSpan;   // asked for
    std::optional<TChartPast> FPast;                   // drawn
    std::optional<double> FDragX;                      // where a drag began
};

} // namespace Ui
