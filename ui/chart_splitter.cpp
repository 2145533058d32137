/*
 * Vertical splitter that recomputes both pane sizes on every resize and every SetChartHeight,
 * starting from the remembered chart height FChartHeight.
 */
#include "ui/chart_splitter.h"

#include <algorithm>

namespace Ui {

TChartSplitter::TChartSplitter(QWidget* ATable, QWidget* AChart, int AChartHeight, QWidget* AParent)
    : QSplitter(Qt::Vertical, AParent), FChart(AChart), FChartHeight(AChartHeight)
{
    setHandleWidth(6);
    setChildrenCollapsible(false);
    addWidget(ATable);
    addWidget(AChart);
    // Only the table takes up extra height when the splitter grows.
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    // A drag stores the chart's new size, which FitChart's maximum height has already limited to
    // half.
    connect(this, &QSplitter::splitterMoved, this, [this] { FChartHeight = sizes().at(1); });
}

void TChartSplitter::SetChartHeight(int AHeight)
{
    // Never below the chart's minimum height.
    FChartHeight = std::max(AHeight, FChart->minimumHeight());
    FitChart();
}

void TChartSplitter::resizeEvent(QResizeEvent* AEvent)
{
    QSplitter::resizeEvent(AEvent);
    FitChart();
}

void TChartSplitter::FitChart()
{
    const int room = height() - handleWidth();
    if (room <= 0)
        return;
    // The most the chart may take, also when the user drags the border.
    const int half = std::max(FChart->minimumHeight(), room / 2);
    FChart->setMaximumHeight(half);
    // E.g. a height of 606 minus the 6-pixel handle leaves 600: a stored 400 gives each pane 300,
    // while a stored 200 gives the table 400.
    const int chart = std::min(FChartHeight, half);
    setSizes({room - chart, chart});
}

} // namespace Ui
