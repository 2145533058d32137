#pragma once

#include "monitor/port_info.h"

#include <QString>
#include <QWidget>

#include <vector>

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

// The rate history of one interface as two filled line graphs over a time axis. It reads the
// interface at every paint and keeps nothing between paints; the window tells it which interface
// and scale to use. Hovering over the plot shows the time and rates of the nearest sample.
class TTrafficChart : public QWidget {
public:
    explicit TTrafficChart(QWidget* AParent = nullptr);

    // The interface to draw, or none; the object must outlive the chart's use of it.
    void SetPort(const Snmp::TPortInfo* APort);
    // Scale the rate axis to the port speed instead of the history's peak.
    void SetScaleSpeed(bool AScaleSpeed);
    // The tooltip (rich text) for a point of the widget: time, In and Out rate of the sample
    // nearest to it in time, in the series' colours; empty outside a drawn series.
    QString ToolTipAt(const QPointF& APos) const;
    // The labels of the time axis for the current interface and size, left to right: round
    // clock times, as many as fit side by side; none while no series is drawn.
    std::vector<TTimeLabel> TimeLabels() const;
    // The title line as drawn at the current width, cut with "…" short of the rate texts;
    // empty without an interface.
    QString TitleText() const;

protected:
    bool event(QEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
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

    const Snmp::TPortInfo* FPort = nullptr;
    bool FScaleSpeed = false;
};

} // namespace Ui
