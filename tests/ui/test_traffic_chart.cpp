// The history chart rendered into an image of known size.
#include "app/theme/app_theme.h"
#include "ui/traffic_chart.h"
#include "util/number_format.h"
#include "util/ole_date.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Ui;

namespace {

// Size of the image every chart is rendered into unless a test passes its own.
constexpr int kWidth = 800;
constexpr int kHeight = 270;
// Plot rectangle of that size.
constexpr int kLeft = 92;
constexpr int kTop = 30;
// Right and bottom margins of 16 and 24 pixels make the plot 692 pixels wide and 216 high, from x
// 92 to 784 and y 30 to 246.
constexpr int kRight = kWidth - 16;
constexpr int kBottom = kHeight - 24;

// Magenta shows up any pixel the widget leaves unpainted, since the tests compare against the
// chart's own colours. The chart is resized before rendering so that it lays out at the image
// size.
QImage Render(TTrafficChart& AChart, int AWidth = kWidth, int AHeight = kHeight)
{
    AChart.resize(AWidth, AHeight);
    QImage image(AWidth, AHeight, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    AChart.render(&image);
    return image;
}

// ASeconds after 12:00:00.
double At(double ASeconds)
{
    // Time as an OLE date in days: 0.5 of a day is noon, and ASeconds / 86400 adds a fraction of a
    // day. At(60) is 46000.5 + 60 / 86400.
    return 46000.5 + ASeconds / 86400;
}

// Samples one second apart.
Snmp::TPortInfo Port(uint64_t ASpeed, std::initializer_list<std::pair<double, double>> ASamples)
{
    Snmp::TPortInfo port;
    port.IfIndex = 3;
    port.Descr = "eth0";
    port.SpeedBps = ASpeed;
    for (const auto& [in, out] : ASamples)
        port.History.push_back({At(static_cast<double>(port.History.size())), in, out});
    return port;
}

bool Near(QRgb A, QRgb B, int ATolerance = 24)
{
    // Compares red, green and blue channels only; alpha is ignored.
    return std::abs(qRed(A) - qRed(B)) <= ATolerance && std::abs(qGreen(A) - qGreen(B)) <= ATolerance &&
           std::abs(qBlue(A) - qBlue(B)) <= ATolerance;
}

// Pixels in the column range whose colour is close to AColour.
int CountColour(const QImage& AImage, QRgb AColour, int AX0, int AX1, int AY0, int AY1)
{
    // Half-open ranges [AX0, AX1) and [AY0, AY1), with the tighter tolerance of 12.
    int count = 0;
    for (int y = AY0; y < AY1; ++y)
        for (int x = AX0; x < AX1; ++x)
            count += Near(AImage.pixel(x, y), AColour, 12) ? 1 : 0;
    return count;
}

// Topmost row of the plot (and the line above it) where a series colour appears; the rate
// texts above the plot use the same colours and are left out.
int TopOfSeries(const QImage& AImage, QRgb AColour)
{
    // Starts three rows above kTop so that a line clipped at the top edge still counts. Each row
    // is scanned left to right, 5 pixels in from each side, and the first matching row is
    // returned; -1 means the colour is not in the plot.
    for (int y = kTop - 3; y < kHeight; ++y)
        for (int x = kLeft + 5; x < kRight - 5; ++x)
            if (Near(AImage.pixel(x, y), AColour, 40))
                return y;
    return -1;
}

// Mean x of the pixels of a row in the plot whose colour is close to AColour.
double CentreOfRow(const QImage& AImage, QRgb AColour, int AY)
{
    double sum = 0;
    int count = 0;
    for (int x = kLeft + 1; x < kRight; ++x)
        if (Near(AImage.pixel(x, AY), AColour, 40)) {
            sum += x;
            ++count;
        }
    // -1 when no pixel of the row matches.
    return count == 0 ? -1 : sum / count;
}

// What the shaded band of a gap makes of a colour under it.
QRgb GapShade(QRgb AUnder)
{
    // Blends the alarm colour at alpha 40 over the colour under it, channel by channel and
    // rounded. An under channel of 255 with an alarm channel of 0 gives lround(255 × 215 / 255) =
    // 215.
    const QColor alarm = QColor::fromRgba(App::AlarmTextColor());
    const double a = 40.0 / 255;
    const auto mix = [&](int AUnderChannel, int AAlarmChannel) {
        return static_cast<int>(std::lround(AUnderChannel * (1 - a) + AAlarmChannel * a));
    };
    return qRgb(mix(qRed(AUnder), alarm.red()), mix(qGreen(AUnder), alarm.green()), mix(qBlue(AUnder), alarm.blue()));
}

class ChartPaint : public ::testing::Test {
protected:
    // The light skin fixes every colour accessor; the literal colours in the tooltip test are
    // those of this skin.
    void SetUp() override { App::ApplySkin(App::TAppSkin::skLight); }
};

} // namespace

TEST(NiceCeilingTest, RoundsUpToOneTwoFiveOrTen)
{
    // Values of 0 and below give 1. Otherwise the value is rounded up to 1, 2 or 5 times a power
    // of ten, or to the next power of ten: 0.3 becomes 0.5, 1.01 becomes 2, 5.01 becomes 10 and
    // 7.77e6 becomes 1e7.
    const std::pair<double, double> cases[] = {{0, 1}, {-5, 1}, {0.3, 0.5}, {1, 1}, {1.01, 2}, {2, 2}, {4.9, 5},
                                               {5.01, 10}, {7.77e6, 1e7}, {1e9, 1e9}, {1.5e9, 2e9}, {999, 1000}};
    for (const auto& [value, expected] : cases)
        EXPECT_DOUBLE_EQ(NiceCeiling(value), expected) << value;
}

TEST(ChartRunsTest, StepsLongerThanTwiceTheMedianBreakTheLine)
{
    struct Case {
        const char* Name;
        std::vector<double> Seconds;
        // Inclusive index pairs [first, last] of samples that are joined by the line.
        std::vector<TSampleRun> Runs;
    };
    const Case cases[] = {
        {"no samples", {}, {}},
        {"one sample", {0}, {{0, 0}}},
        {"even spacing", {0, 1, 2, 3}, {{0, 3}}},
        {"just under twice the median", {0, 1, 2, 3.9, 4.9}, {{0, 4}}},
        {"uneven spacing, median 1.5", {0, 1, 3, 4, 6, 7, 9}, {{0, 6}}},
        {"an outage", {0, 1, 2, 3, 125, 126, 127}, {{0, 3}, {4, 6}}},
        {"counters refreshed every third second", {0, 3, 6, 9, 21, 24, 27}, {{0, 3}, {4, 6}}},
        {"an isolated sample", {0, 1, 2, 30, 60, 61, 62}, {{0, 2}, {3, 3}, {4, 6}}},
        {"the clock set back", {100, 101, 102, 50, 51, 52}, {{3, 5}}},
        {"the clock set back twice", {100, 101, 50, 51, 10, 11, 12, 40}, {{4, 6}, {7, 7}}},
    };
    for (const Case& c : cases) {
        Snmp::TPortInfo::THistory history;
        for (const double second : c.Seconds)
            history.push_back({At(second), 0, 0});
        EXPECT_EQ(ChartRuns(history), c.Runs) << c.Name;
    }
}

TEST_F(ChartPaint, WithoutSelectionOnlyBackgroundAndHint)
{
    TTrafficChart chart;
    const QImage image = Render(chart);
    const QRgb back = App::ChartBackColor();
    EXPECT_EQ(image.pixel(0, 0), back);
    EXPECT_EQ(image.pixel(kWidth - 1, kHeight - 1), back);
    // Nothing is drawn around the plot area when no port is set.
    EXPECT_EQ(image.pixel(kLeft, kBottom), back) << "no frame without a selection";
    // The hint shows up in at least 21 pixels of a 20-row band around the image's vertical middle.
    EXPECT_GT(CountColour(image, App::ChartHintColor(), 0, kWidth, kHeight / 2 - 10, kHeight / 2 + 10), 20)
        << "the hint text is drawn in the middle";
}

TEST_F(ChartPaint, TooSmallBoxShowsOnlyTheBackground)
{
    const Snmp::TPortInfo port = Port(1000000, {{1e5, 2e5}, {3e5, 4e5}});
    TTrafficChart chart;
    chart.SetPort(&port);
    // Leaves only 59 pixels between the side margins, too little for the chart to draw anything.
    const QImage image = Render(chart, 92 + 16 + 59, 200);
    // Every third pixel in both directions is enough to catch any frame, text or line.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(image.pixel(x, y), App::ChartBackColor()) << x << "," << y;
}

TEST_F(ChartPaint, FewerThanTwoSamplesDrawAxesButNoSeries)
{
    const Snmp::TPortInfo port = Port(1000000, {{5e5, 5e5}});
    TTrafficChart chart;
    chart.SetPort(&port);
    const QImage image = Render(chart);
    EXPECT_TRUE(Near(image.pixel(kLeft, (kTop + kBottom) / 2), App::ChartFrameColor())) << "frame";
    // A grid line lies a quarter of the way down the plot, at y 84.
    EXPECT_TRUE(Near(image.pixel(kLeft + 40, kTop + (kBottom - kTop) / 4), App::ChartGridColor())) << "grid line";
    // With a single sample no series line is drawn inside the frame.
    EXPECT_EQ(CountColour(image, App::ChartInColor(), kLeft + 1, kRight, kTop + 1, kBottom), 0);
    EXPECT_GT(CountColour(image, App::ChartHintColor(), kLeft, kRight, (kTop + kBottom) / 2 - 8,
                          (kTop + kBottom) / 2 + 8), 20)
        << "\"Warte auf Messwerte ...\"";
    EXPECT_EQ(CountColour(image, App::ChartAxisTextColor(), kLeft, kRight, kBottom + 2, kHeight), 0)
        << "no time labels";
}

TEST_F(ChartPaint, AutomaticScaleRoundsThePeakUp)
{
    // 7.4 Mbit/s peak: the axis goes to 10 Mbit/s, so the peak sits at 74 % of the plot height.
    const Snmp::TPortInfo port = Port(0, {{7.4e6, 0}, {7.4e6, 0}, {7.4e6, 0}});
    TTrafficChart chart;
    chart.SetPort(&port);
    const QImage image = Render(chart);
    // 246 − int(0.74 × 216) = 246 − 159 = 87.
    const int expected = kBottom - static_cast<int>(0.74 * (kBottom - kTop));
    EXPECT_NEAR(TopOfSeries(image, App::ChartInColor()), expected, 2);
    // More than ten axis-text pixels below the plot.
    EXPECT_GT(CountColour(image, App::ChartAxisTextColor(), kLeft, kRight, kBottom + 2, kHeight), 10)
        << "time labels and sample count";
}

TEST_F(ChartPaint, SpeedScaleAndClippingAtTheTop)
{
    // Half the port speed sits in the middle; three times the speed is drawn at the top edge.
    Snmp::TPortInfo half = Port(1000000000, {{5e8, 0}, {5e8, 0}});
    TTrafficChart chart;
    // Scaling by port speed puts the speed at the top edge when it is known.
    chart.SetScaleSpeed(true);
    chart.SetPort(&half);
    // 5e8 of 1e9 lands at half height, (30 + 246) / 2 = 138.
    EXPECT_NEAR(TopOfSeries(Render(chart), App::ChartInColor()), (kTop + kBottom) / 2, 2);

    Snmp::TPortInfo over = Port(1000000000, {{3e9, 0}, {3e9, 0}});
    chart.SetPort(&over);
    const int top = TopOfSeries(Render(chart), App::ChartInColor());
    // Three times the speed is clipped at the top instead of being drawn above the plot.
    EXPECT_GE(top, kTop - 1);
    EXPECT_LE(top, kTop + 1);

    // Without a known speed the speed scale falls back to the automatic one.
    Snmp::TPortInfo unknown = Port(0, {{5e8, 0}, {5e8, 0}});
    chart.SetPort(&unknown);
    const int expected = kBottom - static_cast<int>(0.5 * (kBottom - kTop));   // 5e8 * 1.05 -> 1e9
    EXPECT_NEAR(TopOfSeries(Render(chart), App::ChartInColor()), expected, 2);
}

TEST_F(ChartPaint, IdleHistoryUsesTheSmallestScale)
{
    // All zero: the scale is 1000 bit/s and the line lies on the bottom edge.
    const Snmp::TPortInfo port = Port(0, {{0, 0}, {0, 0}, {0, 0}});
    TTrafficChart chart;
    chart.SetPort(&port);
    const QImage image = Render(chart);
    // The Out line of all-zero samples lies within two pixels of the bottom edge.
    EXPECT_GE(TopOfSeries(image, App::ChartOutColor()), kBottom - 2);
}

TEST_F(ChartPaint, ALongHistoryKeepsEverySpikeVisible)
{
    // 20 000 samples on a 676-pixel plot: one spike to the top must still reach the top.
    Snmp::TPortInfo port = Port(1000000, {});
    for (int i = 0; i < 20000; ++i)
        port.History.push_back({46000.5 + i / 86400.0, i == 12345 ? 1e6 : 1e5, 0});
    TTrafficChart chart;
    chart.SetScaleSpeed(true);
    chart.SetPort(&port);
    const QImage image = Render(chart);
    // Around 29 samples share each pixel column, yet the single spike must still reach the top
    // edge.
    const int top = TopOfSeries(image, App::ChartInColor());
    EXPECT_GE(top, kTop - 1);
    EXPECT_LE(top, kTop + 1);
    // The line at 10 % runs across the whole width.
    const int baseline = kBottom - (kBottom - kTop) / 10;
    for (const int x : {kLeft + 10, (kLeft + kRight) / 2, kRight - 10})
        EXPECT_GT(CountColour(image, App::ChartInColor(), x, x + 1, baseline - 2, baseline + 3), 0) << x;
}

TEST_F(ChartPaint, TheTooltipNamesTheNearestSampleInTheSeriesColours)
{
    // The number format is global, so it is saved here and restored at the end; "." and ":" fix
    // the texts the tooltip is compared with.
    const Util::TNumberFormat old = Util::NumberFormat();
    Util::SetNumberFormat({.DecimalSeparator = ".", .TimeSeparator = ":"});
    // Samples at 12:00:00, 12:00:01 and 12:00:02, at the left edge, the middle and the right edge.
    const Snmp::TPortInfo port = Port(0, {{1e6, 2e6}, {3e6, 4e6}, {5e6, 6e6}});
    TTrafficChart chart;
    chart.SetPort(&port);
    chart.resize(kWidth, kHeight);
    // 438, the middle sample's x.
    const double middle = (kLeft + kRight) / 2.0;
    struct Case {
        double X;
        const char* Time;
        const char* In;
        const char* Out;
    };
    // Each x goes to the nearest sample. Middle + 150 is 588, which is 150 pixels from the middle
    // sample and 196 from the right edge, so it still names 12:00:01.
    const Case cases[] = {
        {kLeft + 1, "12:00:00", "1.00 Mbit/s", "2.00 Mbit/s"},
        {middle - 100, "12:00:01", "3.00 Mbit/s", "4.00 Mbit/s"},
        {middle + 150, "12:00:01", "3.00 Mbit/s", "4.00 Mbit/s"},
        {kRight - 1, "12:00:02", "5.00 Mbit/s", "6.00 Mbit/s"},
    };
    for (const Case& c : cases) {
        const QString tip = chart.ToolTipAt(QPointF(c.X, (kTop + kBottom) / 2.0));
        // Time in bold, then In and Out, each in its series colour.
        EXPECT_EQ(tip, QStringLiteral("<b>%1</b><br><span style=\"color:#2e9e44\">In: %2</span><br>"
                                      "<span style=\"color:#2f6fd0\">Out: %3</span>")
                           .arg(QLatin1String(c.Time), QLatin1String(c.In), QLatin1String(c.Out)))
            << c.X;
    }
    // Points outside the plot rectangle give no tooltip.
    EXPECT_TRUE(chart.ToolTipAt(QPointF(kLeft - 20, kTop + 20)).isEmpty()) << "left of the plot";
    EXPECT_TRUE(chart.ToolTipAt(QPointF(middle, kTop - 10)).isEmpty()) << "above the plot";
    const Snmp::TPortInfo single = Port(0, {{1e6, 2e6}});
    chart.SetPort(&single);
    // With fewer than two samples no series is drawn, and no tooltip is given.
    EXPECT_TRUE(chart.ToolTipAt(QPointF(middle, kTop + 20)).isEmpty()) << "no series drawn yet";
    Util::SetNumberFormat(old);
}

TEST_F(ChartPaint, SamplesSitAtTheirTime)
{
    const Util::TNumberFormat old = Util::NumberFormat();
    Util::SetNumberFormat({.DecimalSeparator = ".", .TimeSeparator = ":"});
    // At 0 s, 1 s and 11 s: the peak of the middle sample lies an eleventh of the width from the
    // left edge, and the right half of the plot belongs to the last sample.
    Snmp::TPortInfo port = Port(1000000, {});
    // Spaced by their times rather than their indices: the 1 s sample sits at 92 + 692 / 11 ≈
    // 154.9.
    port.History = {{At(0), 0, 0}, {At(1), 1e6, 0}, {At(11), 0, 0}};
    TTrafficChart chart;
    chart.SetScaleSpeed(true);
    chart.SetPort(&port);
    const QImage image = Render(chart);
    const int top = TopOfSeries(image, App::ChartInColor());
    EXPECT_NEAR(top, kTop, 1);
    EXPECT_NEAR(CentreOfRow(image, App::ChartInColor(), top), kLeft + (kRight - kLeft) / 11.0, 2);
    // At 0.6 of the width the time is 6.6 s, 4.4 s from the 11 s sample and 5.6 s from the 1 s
    // sample.
    EXPECT_TRUE(chart.ToolTipAt(QPointF(kLeft + 0.6 * (kRight - kLeft), (kTop + kBottom) / 2.0))
                    .startsWith(QStringLiteral("<b>12:00:11</b>")));
    Util::SetNumberFormat(old);
}

TEST_F(ChartPaint, AnOutageBreaksTheLineAndItsFill)
{
    // A minute of samples at half the speed, an isolated one 60 s later, and after another 60 s
    // a further minute: 240 s over the plot's width.
    Snmp::TPortInfo port = Port(1000000, {});
    // Gaps of 60 s against a median step of 1 s break the line on both sides of the sample at 120
    // s.
    for (int second = 0; second <= 240; ++second)
        if (second <= 60 || second == 120 || second >= 180)
            port.History.push_back({At(second), 5e5, 0});
    TTrafficChart chart;
    chart.SetScaleSpeed(true);
    chart.SetPort(&port);
    const QImage image = Render(chart);
    // 240 seconds over 692 pixels, about 2.9 pixels a second; xAt(60) is 265.
    const auto xAt = [](double ASecond) { return static_cast<int>(kLeft + ASecond / 240 * (kRight - kLeft)); };
    const int line = (kTop + kBottom) / 2;
    // The gaps carry no line and no fill, only the outage's shaded band (its times at the top).
    for (const auto& [from, to] : {std::pair(xAt(60) + 4, xAt(120) - 6), std::pair(xAt(120) + 6, xAt(180) - 4)})
        for (int x = from; x < to; ++x)
            for (int y = kTop + 20; y < kBottom; ++y) {
                // Below kTop + 20, past the band's time texts, each gap pixel must be the shaded
                // band over either background or grid.
                const QRgb pixel = image.pixel(x, y);
                ASSERT_TRUE(Near(pixel, GapShade(App::ChartBackColor()), 3) || Near(pixel, GapShade(App::ChartGridColor()), 3))
                    << x << "," << y;
            }
    for (const QRgb under : {App::ChartBackColor(), App::ChartGridColor()})
        EXPECT_FALSE(Near(image.pixel(xAt(30), kTop + 3), GapShade(under), 3)) << "no band where the device answered";
    // The first stretch, the isolated sample and the last stretch each show the line at half
    // height and a fill 20 rows under it.
    for (const int x : {xAt(30), xAt(120), xAt(210)}) {
        EXPECT_GT(CountColour(image, App::ChartInColor(), x - 1, x + 2, line - 2, line + 3), 0) << "line at " << x;
        const bool filled = std::ranges::any_of(std::array{x - 1, x, x + 1}, [&](int AX) {
            return image.pixel(AX, line + 20) != App::ChartBackColor();
        });
        EXPECT_TRUE(filled) << "fill at " << x;
    }
}

// A gap wide enough carries its times at the top of its band.
TEST_F(ChartPaint, AWideOutageNamesItsTimes)
{
    Snmp::TPortInfo port = Port(1000000, {});
    // Two 10-second stretches around a gap of 580 s, so the gap covers most of the plot.
    for (int second = 0; second <= 600; ++second)
        if (second <= 10 || second >= 590)
            port.History.push_back({At(second), 5e5, 0});
    TTrafficChart chart;
    chart.SetScaleSpeed(true);
    chart.SetPort(&port);
    const QImage image = Render(chart);
    const int middle = (kLeft + kRight) / 2;
    // The band's time text appears in alarm colour near the middle of the plot, in the top 20
    // rows.
    EXPECT_GT(CountColour(image, App::AlarmTextColor(), middle - 80, middle + 80, kTop + 1, kTop + 20), 20)
        << "the times in the band";
    // Below the text, the band holds no alarm-coloured pixels.
    EXPECT_EQ(CountColour(image, App::AlarmTextColor(), middle - 80, middle + 80, kTop + 30, kBottom - 1), 0);
}

// An outage within a measurement is one; the time before a measurement began (the program
// closed, the measurement stopped) is time nothing was measured.
TEST_F(ChartPaint, OnlyAGapWithinAMeasurementIsAnOutage)
{
    const Util::TNumberFormat old = Util::NumberFormat();
    Util::SetNumberFormat({.DecimalSeparator = ".", .TimeSeparator = ":"});
    Snmp::TPortInfo port = Port(1000000, {});
    // Three stretches with gaps from 60 s to 120 s and from 180 s to 240 s.
    for (int second = 0; second <= 300; ++second)
        if (second <= 60 || (second >= 120 && second <= 180) || second >= 240)
            port.History.push_back({At(second), 5e5, 0});
    // The gap before 240 s ends where a measurement starts, so it is reported as "Keine Werte".
    // The gap from 60 s to 120 s lies inside the measurement started at 0, so it is reported as
    // "Ausfall".
    port.MeasurementStarts = {At(0), At(240)};
    TTrafficChart chart;
    chart.resize(kWidth, kHeight);
    chart.SetPort(&port);
    std::vector<QString> texts;
    for (const TChartGap& gap : chart.Gaps())
        texts.push_back(gap.Text);
    // Each gap runs from the last sample before it to the first sample after it.
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Ausfall 12:01:00–12:02:00"),
                                           QStringLiteral("Keine Werte 12:03:00–12:04:00")}));
    Util::SetNumberFormat(old);
}

TEST_F(ChartPaint, TheTimeAxisIsLabelledWithRoundClockTimes)
{
    const Util::TNumberFormat old = Util::NumberFormat();
    Util::SetNumberFormat({.DecimalSeparator = ".", .TimeSeparator = ":"});
    struct Case {
        int Samples;
        double Spacing;   // seconds
        bool WithSeconds;
    };
    // One and two minutes, six hours and a day, and 60 days at one sample an hour, whose labels
    // are whole days apart and name the date.
    const Case cases[] = {{61, 1, true}, {121, 1, true}, {361, 60, false}, {1441, 60, false}, {1441, 3600, false}};
    // Permitted label steps in seconds; multiples of half a day are accepted as well.
    const int niceSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600};
    TTrafficChart chart;
    chart.resize(kWidth, kHeight);
    QFont font = chart.font();
    font.setPixelSize(11);
    // The overlap check measures the labels in an 11-pixel font.
    const QFontMetricsF metrics(font);
    for (const Case& c : cases) {
        Snmp::TPortInfo port = Port(0, {});
        // Starting off the round times, at 12:00:00.4.
        for (int i = 0; i < c.Samples; ++i)
            port.History.push_back({At(0.4 + i * c.Spacing), 1e6, 1e6});
        chart.SetPort(&port);
        // OLE day values; the expected x of each label is interpolated between these two.
        const double first = port.History.front().Time;
        const double last = port.History.back().Time;
        const std::vector<TTimeLabel> labels = chart.TimeLabels();
        ASSERT_GE(labels.size(), 2U) << c.Spacing;
        // The first two labels fix the step, rounded to whole seconds.
        const double step = std::round((labels[1].Time - labels[0].Time) * 86400);
        EXPECT_TRUE(std::ranges::find(niceSteps, step) != std::end(niceSteps) || std::fmod(step, 43200) == 0) << step;
        for (size_t i = 0; i < labels.size(); ++i) {
            const TTimeLabel& label = labels[i];
            const double second = label.Time * 86400;
            // Each label falls on a multiple of the step, counted in seconds of the OLE day value.
            EXPECT_NEAR(second, std::round(second / step) * step, 1e-3) << "a round time";
            EXPECT_GE(label.Time, first);
            EXPECT_LE(label.Time, last);
            // Label x is linear in time between the first and the last sample.
            EXPECT_NEAR(label.X, kLeft + (label.Time - first) / (last - first) * (kRight - kLeft), 1e-6);
            const QString clock = QString::fromStdString(Util::FormatTimeText(label.Time));
            const Util::TLocalDateTime date = Util::DecodeOleDate(label.Time);
            const QString day = QStringLiteral("%1.%2.").arg(date.Day, 2, 10, QLatin1Char('0')).arg(date.Month, 2, 10, QLatin1Char('0'));
            // The date for steps of a day or more; the full clock time for the cases flagged with
            // seconds; otherwise the clock's first five characters, hours and minutes.
            EXPECT_EQ(label.Text, step >= 86400 ? day : c.WithSeconds ? clock : clock.left(5)) << c.Spacing;
            if (i > 0) {
                EXPECT_NEAR((label.Time - labels[i - 1].Time) * 86400, step, 1e-3);
                // The distance between neighbouring labels must exceed the width of the label's
                // text.
                EXPECT_GT(label.X - labels[i - 1].X, metrics.horizontalAdvance(label.Text)) << "labels do not overlap";
            }
        }
    }
    Util::SetNumberFormat(old);
}

TEST_F(ChartPaint, ALongTitleEndsInAnEllipsisShortOfTheRates)
{
    // Two equal samples, so the chart draws a series; the rates and peaks set below give the
    // header its rate texts.
    Snmp::TPortInfo port = Port(10'000'000'000ULL, {{228.9e3, 1.5e6}, {228.9e3, 1.5e6}});
    port.Alias = "Uplink Rechenzentrum Nord, Glasfaser Patchfeld 3 Port 17, Bündel 2 - 10G zu - 10.200.0.2";
    port.InBps = 228.9e3;
    port.OutBps = 1.5e6;
    port.PeakIn = 228.9e3;
    port.PeakOut = 1.5e6;
    TTrafficChart chart;
    chart.SetPort(&port);
    for (const int width : {800, 1024, 1280}) {
        const QImage image = Render(chart, width);
        EXPECT_TRUE(chart.TitleText().endsWith(QChar(0x2026))) << width << ": " << chart.TitleText().toStdString();
        int titleRight = -1;
        int inLeft = width;
        // The header rows, scanned for the rightmost title-coloured pixel and the leftmost
        // In-coloured pixel, which belongs to the In rate text.
        for (int y = 4; y < 26; ++y)
            for (int x = 0; x < width; ++x) {
                if (Near(image.pixel(x, y), App::ChartTitleColor(), 12))
                    titleRight = std::max(titleRight, x);
                if (Near(image.pixel(x, y), App::ChartInColor(), 12))
                    inLeft = std::min(inLeft, x);
            }
        // The title must reach well past the plot's left edge before it is cut.
        EXPECT_GT(titleRight, kLeft + 200) << width << ": the title uses the room it has";
        // At least 12 pixels must separate the title's end from the In rate.
        EXPECT_LT(titleRight + 12, inLeft) << width << ": the title stops short of the In rate";
    }
    // At 2400 pixels the whole alias fits and carries no ellipsis.
    Render(chart, 2400);
    EXPECT_TRUE(chart.TitleText().endsWith(QStringLiteral("10G zu - 10.200.0.2"))) << "wide enough: whole";
}

TEST_F(ChartPaint, ThePastIsAskedForByRangeWheelAndDragAndDrawnWithItsBand)
{
    Snmp::TPortInfo port = Port(1'000'000'000, {});
    for (int i = 0; i < 60; ++i)
        port.History.push_back({At(i), 1e6, 1e6});
    TTrafficChart chart;
    chart.SetPort(&port);
    chart.resize(kWidth, kHeight);
    std::vector<std::pair<double, double>> asked;
    // Records every span the chart asks for, in days as OLE dates.
    chart.OnSpanWanted = [&](double AFrom, double ATo) { asked.emplace_back(AFrom, ATo); };
    const double now = At(0);

    // Range index 5 asks for the 30 days up to now and leaves live mode.
    chart.ChooseRange(5, now);   // "30 Tage"
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NEAR(asked[0].first, now - 30, 1e-9);
    EXPECT_NEAR(asked[0].second, now, 1e-9);
    EXPECT_FALSE(chart.Live());
    EXPECT_TRUE(chart.TimeLabels().empty()) << "nothing drawn before the stretch is read";

    // Minutes of two stretches with an outage between: averages, and minima and maxima around them.
    TChartPast past{asked[0].first, asked[0].second, {}, {}, {}};
    // Two three-day stretches of minutes, from now − 20 and from now − 5, with no data between now
    // − 17 and now − 5.
    for (const double start : {now - 20, now - 5}) {
        for (int m = 0; m < 3 * 1440; ++m) {
            const double time = start + m / 1440.0;
            past.Mean.push_back({time, 4e8, 1e8});
            past.Low.push_back({time, 1e8, 0.5e8});
            past.High.push_back({time, 9e8, 2e8});
        }
    }
    // The same data under a From one day earlier no longer matches the span last asked for.
    TChartPast stale = past;
    stale.From -= 1;
    chart.ShowPast(stale);
    EXPECT_TRUE(chart.TimeLabels().empty()) << "a stretch no longer asked for is dropped";
    chart.ShowPast(past);
    const std::vector<TTimeLabel> labels = chart.TimeLabels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0].Text.size(), 6) << "dates (dd.MM.) along a month";
    // X is linear over the 30 days starting at past.From.
    EXPECT_NEAR(labels[0].X, kLeft + (labels[0].Time - past.From) / 30 * (kRight - kLeft), 1e-6);

    // The band reaches the maxima (9e8 of a 1e9 scale), the average line lies below; no fill
    // in the outage.
    const QImage image = Render(chart);
    // Looks two pixels below the given rate in the column of the given time, for a pixel that is
    // neither background nor gap shading.
    const auto columnHas = [&](double ATime, double ARate) {
        const int x = static_cast<int>(kLeft + (ATime - past.From) / 30 * (kRight - kLeft));
        const int y = static_cast<int>(kBottom - ARate / 1e9 * (kBottom - kTop)) + 2;
        return image.pixel(x, y) != App::ChartBackColor() && !Near(image.pixel(x, y), GapShade(App::ChartBackColor()), 3);
    };
    // 8.5e8 lies between the mean of 4e8 and the maximum of 9e8, so at now − 19 it falls inside
    // the band.
    EXPECT_TRUE(columnHas(now - 19, 8.5e8)) << "the band";
    // now − 10 lies inside the outage between the stretches.
    EXPECT_FALSE(columnHas(now - 10, 8.5e8)) << "the outage";

    // The wheel zooms around the pointer, a drag pans; "Live" goes back.
    QWheelEvent wheel(QPointF((kLeft + kRight) / 2.0, 100), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // One wheel notch at the plot's centre narrows the 30 days to 24, still centred on now − 15.
    QApplication::sendEvent(&chart, &wheel);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NEAR(asked[1].second - asked[1].first, 24, 1e-6);
    EXPECT_NEAR((asked[1].first + asked[1].second) / 2, now - 15, 1e-6);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(500, 100), QPointF(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(500 - (kRight - kLeft) / 4.0, 100), QPointF(),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &press);
    // Dragging a quarter of the plot width to the left moves the 24-day span 6 days later.
    QApplication::sendEvent(&chart, &release);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NEAR(asked[2].first - asked[1].first, 6, 1e-6) << "a quarter of the width to the left: later times";

    // "Frei ...": the stretch the user gives, starting with the one shown; cancelled, nothing changes.
    std::optional<std::pair<double, double>> answer;
    std::pair<double, double> offered;
    chart.OnAskFreeRange = [&](double AFrom, double ATo) {
        offered = {AFrom, ATo};
        return answer;
    };
    chart.ChooseRange(TTrafficChart::FreeRange, now);
    // The question is offered the span currently shown, the one from the drag.
    EXPECT_EQ(offered, asked[2]);
    EXPECT_EQ(asked.size(), 3u);
    // With an answer, exactly that span is asked for.
    answer = std::pair(now - 2, now - 1);
    chart.ChooseRange(TTrafficChart::FreeRange, now);
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_NEAR(asked[3].first, now - 2, 1e-9);
    EXPECT_NEAR(asked[3].second, now - 1, 1e-9);

    // Index 0 returns to live mode, and the port's own history is drawn again.
    chart.ChooseRange(0, now);
    EXPECT_TRUE(chart.Live());
    EXPECT_FALSE(chart.TimeLabels().empty()) << "the port's history again";
}
