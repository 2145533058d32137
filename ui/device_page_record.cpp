// Recording the measurement, the recorded past of a device loaded, and its evaluation.
#include "ui/device_page.h"

#include "history/background_recorder.h"
#include "history/recorded_past.h"
#include "history/recorder.h"
#include "ui/device_page_worker.h"
#include "ui/qt_text.h"
#include "ui/report_dialog.h"
#include "ui/traffic_chart.h"
#include "ui/ui_thread.h"
#include "util/ole_date.h"


namespace Ui {

namespace {

// The recorded past that a device loaded shows at most.
constexpr int64_t kPastMs = 86'400'000;

// Turns the option day counts into milliseconds at 86,400,000 per day. The first field takes the
// raw-sample days and the second the minute days. For example, RecordRawDays 2 gives 172,800,000.
// The LL suffix keeps each product in 64 bits.
History::THistoryStore::TRetention Retention(const App::TAppOptions& AOptions)
{
    return {AOptions.RecordRawDays * 86'400'000LL, AOptions.RecordMinuteDays * 86'400'000LL};
}

// This error text is handed to RunWorker by both the past load and the chart read, and it is the
// exception's own message unchanged.
std::string PastErrorText(const std::exception& AError)
{
    return AError.what();
}

} // namespace

// The host and port are stored first so that RecordCycle can start recording again later without a
// settings object. With recording off, every port is marked as not recording and its recorded data
// is dropped, while any recorder is left in place. With recording on, the recorder is built only
// when none exists yet or when either day count has changed since it was built. It then begins on
// this host and port with the current samples.
void TDevicePage::BeginRecording(const Snmp::TSnmpSettings& ASettings)
{
    FRecordHost = ASettings.Host;
    FRecordPort = ASettings.Port;
    if (!FShared.Options.Record) {
        for (Snmp::TPortInfo& port : FPorts) {
            port.Recording = false;
            port.Recorded.clear();
        }
        return;
    }
    // FRecorderRetention is the day pair the current recorder was built with. A change of either
    // option therefore replaces the recorder at the next begin.
    if (!FRecorder || FRecorderRetention != std::pair(FShared.Options.RecordRawDays, FShared.Options.RecordMinuteDays)) {
        // Said on the recorder's thread; shown on the window's.
        FRecorder = std::make_unique<History::TBackgroundRecorder>(
            History::THistoryStore::DefaultPath(), Retention(FShared.Options),
            [self = QPointer<TDevicePage>(this)](const std::string& AMessage, bool AFailure) {
                PostToUiThread([self, AMessage, AFailure] {
                    // self.data() is null once the page has been destroyed, so a message that
                    // arrives late is dropped on the UI thread instead of reaching a deleted page.
                    if (TDevicePage* page = self.data())
                        page->Guarded([&] { page->RecordingSaid(AMessage, AFailure); });
                });
            });
        FRecorderRetention = {FShared.Options.RecordRawDays, FShared.Options.RecordMinuteDays};
    }
    // Begin gets samples taken from the ports as they are right now.
    FRecorder->Begin(FRecordHost, FRecordPort, History::TakeSamples(FPorts));
}

// Runs on each measurement cycle and does nothing until BeginRecording has stored a host. The page
// counts as recording when a recorder exists and the first port is marked as recording. If that
// state differs from the Record option, BeginRecording is run again with the stored host and port,
// and this cycle records nothing. Otherwise, with recording on, the current samples are passed to
// the recorder.
void TDevicePage::RecordCycle()
{
    if (FRecordHost.empty())
        return;   // no measurement began
    // Switched on or off in the settings while measuring: from the next cycle on.
    if (FShared.Options.Record != (FRecorder && !FPorts.empty() && FPorts.front().Recording)) {
        // Only the host and port are carried over, because BeginRecording reads nothing else from
        // the settings.
        Snmp::TSnmpSettings settings;
        settings.Host = FRecordHost;
        settings.Port = FRecordPort;
        BeginRecording(settings);
        return;
    }
    if (FShared.Options.Record && FRecorder)
        FRecorder->Record(History::TakeSamples(FPorts));
}

// A failure is shown with the fixed "interrupted" prefix. A success with an empty text means
// recording has resumed and shows a fixed sentence, and any other text is shown as given.
void TDevicePage::RecordingSaid(const std::string& AMessage, bool AFailure)
{
    if (AFailure)
        SetMessage(QStringLiteral("Aufzeichnung unterbrochen: ") + Q(AMessage), 0);
    else
        SetMessage(AMessage.empty() ? QStringLiteral("Aufzeichnung läuft wieder.") : Q(AMessage));
}

// Reads the last kPastMs of recorded samples for every port on a worker thread and prepends them
// to the ports' histories. The names are collected in FPorts order, so the result lists match the
// ports by position. Nothing is started when no ports are loaded.
void TDevicePage::LoadRecordedPast(const Snmp::TSnmpSettings& ASettings)
{
    if (FPorts.empty())
        return;
    std::vector<std::string> names;
    for (const Snmp::TPortInfo& port : FPorts)
        names.push_back(port.DisplayName());
    // The loaded device's key is captured now so that the done handler can drop a result belonging
    // to a device that was replaced meanwhile.
    const std::string key = FLoadedKey;
    // Negative sizes are clamped to 0 before the cast, because casting a negative int to size_t
    // would give a huge count.
    const auto most = static_cast<size_t>(std::max(FShared.Options.HistorySize, 0));
    using TPast = std::vector<std::vector<History::TSample>>;
    RunWorker<TPast>(
        [host = ASettings.Host, port = ASettings.Port, names = std::move(names), most] {
            // A connection of its own: the recorder's belongs to its thread.
            const std::unique_ptr<History::THistoryStore> store = History::THistoryStore::OpenRecorded();
            // Without a recording store, the result is one empty list per port, so its size still
            // matches the ports.
            if (!store)
                return TPast(names.size());
            // The window ends now and starts one day earlier. For example, a now of
            // 1,000,000,000,000 reads from 999,913,600,000.
            const int64_t now = Util::NowUnixMs();
            return History::RecordedSamples(*store, host, port, names, now - kPastMs, now, most);
        },
        PastErrorText,
        [key](TDevicePage& AWindow, TPast APast, const std::optional<std::string>& AError) {
            // Another device loaded meanwhile, or nothing to show: the window goes on as it is.
            if (AError || key != AWindow.FLoadedKey || APast.size() != AWindow.FPorts.size())
                return;
            // The size check above ensures that index i is valid in both APast and FPorts.
            for (size_t i = 0; i < APast.size(); ++i)
                AWindow.FPorts[i].PrependHistory(History::ToTrafficSamples(APast[i]));
            // The chart is redrawn so that the prepended history is shown.
            AWindow.FChart->update();
        });
}

// Reads the selected port's recorded traffic between two OLE dates on a worker thread and hands it
// to the chart. Nothing starts without a selected port or readable settings. Without a store, or
// when the port was never recorded, the chart gets an empty past that still carries From and To.
// Errors go to the message line instead of the chart.
void TDevicePage::ReadPast(double AFrom, double ATo)
{
    Snmp::TSnmpSettings settings;
    if (FSelected == nullptr || !ReadSettings(settings))
        return;
    // This is the same day-to-millisecond conversion that Retention uses, taken from the
    // raw-sample days.
    const int64_t rawKeptMs = FShared.Options.RecordRawDays * 86'400'000LL;
    RunWorker<TChartPast>(
        [host = settings.Host, port = settings.Port, name = FSelected->DisplayName(), AFrom, ATo, rawKeptMs] {
            TChartPast past;
            past.From = AFrom;
            past.To = ATo;
            const std::unique_ptr<History::THistoryStore> store = History::THistoryStore::OpenRecorded();
            // The single name is passed as a span of one, and front() takes the id found for it. A
            // missing store gives no id.
            const std::optional<int64_t> id =
                store ? History::RecordedIds(*store, host, port, std::span(&name, 1)).front() : std::nullopt;
            if (!id)
                return past;
            const int64_t from = Util::UnixMsOfOleDate(AFrom);
            const int64_t to = Util::UnixMsOfOleDate(ATo);
            // The samples where they are still kept, else the minutes they were rolled up into.
            if (from >= Util::NowUnixMs() - rawKeptMs) {
                const std::vector<Snmp::TTrafficSample> samples = History::ToTrafficSamples(store->Samples(*id, from, to));
                past.Mean.assign(samples.begin(), samples.end());
                return past;
            }
            for (const History::TMinute& m : store->Minutes(*id, from, to)) {
                // Minutes with no samples are skipped, which also keeps the mean from dividing by
                // zero.
                if (m.Count <= 0)
                    continue;
                // Minute counts whole minutes since the Unix epoch. For example, 28,000,000
                // becomes 1,680,000,000,000 ms before the conversion to an OLE date.
                const double time = Util::OleDateOfUnixMs(m.Minute * 60'000);
                const auto count = static_cast<double>(m.Count);
                // The mean is each direction's sum divided by the count. For example, an InSum of
                // 600 over a Count of 4 gives 150, while Low and High take the minute's extremes.
                past.Mean.push_back({time, m.InSum / count, m.OutSum / count});
                past.Low.push_back({time, static_cast<double>(m.InMin), static_cast<double>(m.OutMin)});
                past.High.push_back({time, static_cast<double>(m.InMax), static_cast<double>(m.OutMax)});
            }
            return past;
        },
        PastErrorText,
        [](TDevicePage& AWindow, TChartPast APast, const std::optional<std::string>& AError) {
            // An error is shown on the message line, and otherwise the chart takes the read past.
            if (AError)
                AWindow.SetMessage(QStringLiteral("Die Aufzeichnung kann nicht gelesen werden: ") + Q(*AError), 0);
            else
                AWindow.FChart->ShowPast(std::move(APast));
        });
}

// Opens the report for the host and port currently in the connection fields, with the alarm
// percentage and CSV separator from the options. It starts on the last 24 hours and does not block
// the page.
void TDevicePage::ShowReport()
{
    Snmp::TSnmpSettings settings;
    if (!ReadSettings(settings))
        return;
    // One per window; it closes away (Qt deletes it), the window goes on.
    auto* report = new TReportForm(this, FShared.Dialogs, settings.Host, settings.Port, FShared.Options.AlarmPct,
                                   FShared.Options.CsvSeparatorChar());
    // WA_DeleteOnClose frees the form when it closes. Otherwise each report opened would live on
    // as a child of the page.
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->show();
    report->ShowRange(TReportForm::rr24Hours);
}

} // namespace Ui
