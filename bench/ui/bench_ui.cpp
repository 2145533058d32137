// Time the UI thread spends per poll cycle with one and three devices of 1 000 interfaces, one chart paint of a full
// day's history, and one of a month of 1-minute rows with their band.
#include "monitor/port_info.h"
#include "tests/monitor/fake_mib_agent.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"
#include "ui/traffic_chart.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures UI-thread cost in the Qt main window and the traffic chart against a fake SNMP agent,
// with the offscreen platform so no display is needed. The poll benchmark loads one or more device
// pages through their own edit fields and load button, then feeds synthetic poll results straight
// to each page and repaints the visible grid; only that feeding and repainting is timed. The chart
// benchmarks fill a port's history or a past range once, then time rendering into an image the
// size of the widget.
constexpr int kInterfaces = 1000;

// Answers every dialog at once without showing anything: it discards unsaved changes, returns no
// file name or range, makes no edits and reports success on opening a file, so no benchmark blocks
// on a modal window.
class TSilentDialogs : public Ui::IDialogs {
public:
    void ShowMessage(QWidget*, const QString&, Ui::TMessageKind) override {}
    Ui::TDiscardAnswer AskDiscard(QWidget*, const QString&) override { return Ui::TDiscardAnswer::Discard; }
    std::optional<QString> AskSaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return {}; }
    bool EditOptions(QWidget*, App::TAppOptions&, const QString&) override { return false; }
    bool AskDescription(QWidget*, const QString&, QString&, QString&, bool, const Ui::TAliasWriter&) override
    {
        return false;
    }
    void ShowAbout(QWidget*, const QString&, const QString&) override {}
    std::optional<std::pair<double, double>> AskChartRange(QWidget*, double, double) override { return std::nullopt; }
    bool OpenFile(const QString&) override { return true; }
};

// A device with 1 000 interfaces, every other one up, each with a name and an address.
MonitorTest::TFakeMibAgent::TTable DeviceTable()
{
    using namespace MonitorTest;
    TFakeMibAgent::TTable table = {{"1.3.6.1.2.1.1.5.0", Str("bench-switch")}, {"1.3.6.1.2.1.1.3.0", Int(12345)}};
    for (int i = 1; i <= kInterfaces; ++i) {
        const std::string index = std::to_string(i);
        table["1.3.6.1.2.1.2.2.1.1." + index] = Int(i);
        table["1.3.6.1.2.1.2.2.1.2." + index] = Str("GigabitEthernet1/0/" + index);
        table["1.3.6.1.2.1.2.2.1.5." + index] = Gauge32(1000000000);
        table["1.3.6.1.2.1.2.2.1.7." + index] = Int(1);
        table["1.3.6.1.2.1.2.2.1.8." + index] = Int(i % 2 == 0 ? 1 : 2);
        table["1.3.6.1.2.1.31.1.1.1.1." + index] = Str("Gi1/0/" + index);
        table["1.3.6.1.2.1.31.1.1.1.18." + index] = Str("Zugang Raum " + index);
        // The address rows put the index into the last two octets; for example, i = 300 gives
        // 10.0.1.44.
        table["1.3.6.1.2.1.4.20.1.2.10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256)] = Int(i);
    }
    return table;
}

// Loads the device into the page shown; false when its interfaces did not all come.
bool LoadShownPage(Ui::TfrmMain& AWindow, uint16_t APort)
{
    Ui::TDevicePage& page = AWindow.CurrentPage();
    page.findChild<QLineEdit*>(QStringLiteral("FEdtHost"))->setText(QStringLiteral("127.0.0.1"));
    page.findChild<QLineEdit*>(QStringLiteral("FEdtPort"))->setText(QString::number(APort));
    page.findChild<QPushButton*>(QStringLiteral("FBtnLoad"))->click();
    auto* status = page.findChild<QLabel*>(QStringLiteral("FLblStatus"));
    QElapsedTimer timer;
    timer.start();
    // Pumps the event loop in slices of at most 20 ms until the status ends with the found message
    // or 30 s pass. Success needs the exact text with 1000, so a load that found a different count
    // returns false.
    while (!status->text().endsWith(QStringLiteral("Interfaces gefunden.")) && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return status->text() == QStringLiteral("%1 Interfaces gefunden.").arg(kInterfaces);
}

// One cycle of every device open in the window (Arg: how many, each of 1 000 interfaces), and
// the grid shown painted.
void BM_PollCycleOnUiThread(benchmark::State& AState)
{
    TestSupport::TTempDir home;
    // Points both XDG variables at the temp directory for the benchmark's lifetime.
    const TScopedEnv config("XDG_CONFIG_HOME", home.Path());
    const TScopedEnv data("XDG_DATA_HOME", home.Path());
    const MonitorTest::TFakeMibAgent agent(DeviceTable());
    Ui::TfrmMain window(std::make_shared<TSilentDialogs>(), false);
    window.resize(1320, 760);
    window.show();
    std::vector<Ui::TDevicePage*> pages;
    // The first device loads into the page the window opens with; each further device triggers
    // ActNewPage first and then loads into whatever page is current.
    for (int64_t device = 0; device < AState.range(0); ++device) {
        if (device > 0)
            window.findChild<QAction*>(QStringLiteral("ActNewPage"))->trigger();
        if (!LoadShownPage(window, agent.Port())) {
            AState.SkipWithError("the interfaces did not load");
            return;
        }
        pages.push_back(&window.CurrentPage());
    }
    // Only the grid of the current page, which is the last one loaded, is repainted each cycle.
    QWidget* grid = window.CurrentPage().findChild<QTableView*>(QStringLiteral("FGrid"))->viewport();

    std::vector<Snmp::TPollResult> results(kInterfaces);
    for (int i = 0; i < kInterfaces; ++i) {
        results[static_cast<size_t>(i)].IfIndex = i + 1;
        results[static_cast<size_t>(i)].Valid = true;
        results[static_cast<size_t>(i)].ErrValid = true;
        // The status matches the agent table: 2 for an odd IfIndex, 1 for an even one.
        results[static_cast<size_t>(i)].OperStatus = i % 2 == 0 ? 2 : 1;
    }
    int64_t tick = 0;
    for (auto _ : AState) {
        // Advancing the counters is kept out of the timing. Each cycle moves Tick by 1 000 000
        // 000, Time by one second in day units, and InOctets by 1 000 000 plus 997 per IfIndex (1
        // 002 991 for IfIndex 3), so each interface shows its own rate.
        AState.PauseTiming();
        tick += 1'000'000'000;
        for (Snmp::TPollResult& r : results) {
            r.Tick = tick;
            r.Time += 1.0 / 86400;
            r.InOctets += 1'000'000 + static_cast<uint64_t>(r.IfIndex) * 997;
            r.OutOctets += 500'000;
        }
        AState.ResumeTiming();
        // Every page receives the same result vector; repaint paints the grid immediately, so the
        // painting cost lands inside the timed part.
        for (Ui::TDevicePage* page : pages)
            page->OnPollData(results, {});
        grid->repaint();
    }
}
// Runs a fixed 200 iterations for each argument, 1 and 3 devices.
BENCHMARK(BM_PollCycleOnUiThread)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ChartPaintOfADay(benchmark::State& AState)
{
    Snmp::TPortInfo port;
    port.IfIndex = 1;
    port.SpeedBps = 1'000'000'000;
    // Adds one sample per second over one day in day units, starting at 46000. Inbound varies
    // between 4e8 and just under 7e8 through (i × 7919) mod 1000 (i = 1 gives 919 and 6.757e8),
    // and outbound stays at 2e8.
    for (int i = 0; i < 86400; ++i)
        port.History.push_back({46000.0 + i / 86400.0, 4e8 + 3e8 * ((i * 7919) % 1000) / 1000.0, 2e8});
    Ui::TTrafficChart chart;
    chart.SetPort(&port);
    chart.resize(1300, 270);
    QImage image(1300, 270, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : AState)
        chart.render(&image);
}
BENCHMARK(BM_ChartPaintOfADay)->Unit(benchmark::kMillisecond);

// Thirty days of 1-minute rows of the recording: their averages and the band of minima and
// maxima (reading them is in bench_history).
void BM_ChartPaintOfAMonthOfMinutes(benchmark::State& AState)
{
    Snmp::TPortInfo port;
    port.IfIndex = 1;
    port.SpeedBps = 1'000'000'000;
    Ui::TTrafficChart chart;
    chart.SetPort(&port);
    chart.resize(1300, 270);
    std::pair<double, double> span;
    // ChooseRange reports the span it wants through this callback, and the rows built below start
    // from that span.
    chart.OnSpanWanted = [&](double AFrom, double ATo) { span = {AFrom, ATo}; };
    chart.ChooseRange(5, 46030.0);
    Ui::TChartPast past{span.first, span.second, {}, {}, {}};
    // Builds 43 200 minute rows, each 1/1440 day apart. The low row is half the mean and the high
    // row is 1.5 times the mean, with their second values derived the same way.
    for (int m = 0; m < 30 * 1440; ++m) {
        const double time = span.first + m / 1440.0;
        const double mean = 4e8 + 3e8 * ((m * 7919) % 1000) / 1000.0;
        past.Mean.push_back({time, mean, mean / 2});
        past.Low.push_back({time, mean / 2, mean / 4});
        past.High.push_back({time, mean * 1.5, mean});
    }
    chart.ShowPast(std::move(past));
    QImage image(1300, 270, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : AState)
        chart.render(&image);
}
BENCHMARK(BM_ChartPaintOfAMonthOfMinutes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, because the platform plugin is chosen at
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
