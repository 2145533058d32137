#pragma once

#include "monitor/port_info.h"

#include <QWidget>

namespace Ui {

// The smallest of 1, 2, 5 or 10 times a power of ten that is not below AValue (1 for AValue <= 0).
double NiceCeiling(double AValue);

// The rate history of one interface as two filled line graphs. It reads the interface at every
// paint and keeps nothing between paints; the window tells it which interface and scale to use.
// Hovering over the plot shows the time and rates of the nearest sample.
class TTrafficChart : public QWidget {
public:
    explicit TTrafficChart(QWidget* AParent = nullptr);

    // The interface to draw, or none; the object must outlive the chart's use of it.
    void SetPort(const Snmp::TPortInfo* APort);
    // Scale the rate axis to the port speed instead of the history's peak.
    void SetScaleSpeed(bool AScaleSpeed);
    // The tooltip (rich text) for a point of the widget: time, In and Out rate of the sample
    // nearest to it along the time axis, in the series' colours; empty outside a drawn series.
    QString ToolTipAt(const QPointF& APos) const;

protected:
    bool event(QEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QRectF PlotRect() const;
    void ShowToolTip(const QPoint& APos);
    void PaintChart(QPainter& APainter);

    const Snmp::TPortInfo* FPort = nullptr;
    bool FScaleSpeed = false;
};

} // namespace Ui
