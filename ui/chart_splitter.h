#pragma once

#include <QSplitter>

namespace Ui {

// The grid above, the chart below, the border between them for the user to move. The chart keeps
// its height when the window changes size, but never takes more than half of it: in a small
// window the table keeps at least half the height.
class TChartSplitter : public QSplitter {
public:
    TChartSplitter(QWidget* ATable, QWidget* AChart, int AChartHeight, QWidget* AParent);

    // The chart's height as the user last set it; a small window may show less of it.
    int ChartHeight() const { return FChartHeight; }
    void SetChartHeight(int AHeight);

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void FitChart();

    QWidget* FChart;
    int FChartHeight;
};

} // namespace Ui
