/*
 * Runs the watch command. It parses the options, discovers the device's interfaces and starts a
 * poll thread that posts each cycle's results to an event loop. The loop's callback applies the
 * results to the shared port list, hands samples to an optional background recorder and prints a
 * status line or a JSON object. The poll thread lives in an inner block, so it has ended before
 * the CSV export reads the ports. The exit status tells whether any cycle read counters.
 */
#include "cli/watch_command.h"

#include "cli/command_options.h"
#include "cli/event_loop.h"
#include "cli/time_text.h"
#include "history/background_recorder.h"
#include "monitor/csv_export.h"
#include "monitor/discovery.h"
#include "monitor/poll_cycle.h"
#include "monitor/poll_thread.h"
#include "util/ole_date.h"
#include "util/text_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace Cli {

namespace {

// These defaults hold when an option is absent: a 5 s interval, no cycle limit, plain text, no
// recording and no CSV.
struct TWatchOptions {
    int32_t IntervalSeconds = 5;
    int32_t History = 86400;   // samples kept per interface: a day at 1 s
    // Empty means the measurement runs until a signal; otherwise the callback quits the loop after
    // this many cycles.
    std::optional<int64_t> Count;
    bool Json = false;
    bool Record = false;   // into the recording (THistoryStore::DefaultPath)
    std::string CsvFile;
    char CsvSeparator = ';';
};

// Only the listed flags and valued options are accepted, and every number is range-checked:
// --interval to 1..60 seconds, --count and --history to 1..INT32_MAX.
TWatchOptions ParseWatchOptions(const TCliOptions& AOptions)
{
    const auto options = ParseCommandOptions(
        AOptions.Command, AOptions.Arguments,
        {.Flags = {"--json", "--record"}, .Valued = {"--interval", "--count", "--csv", "--csv-separator", "--history"}});
    TWatchOptions watch;
    watch.Json = options.contains("--json");
    watch.Record = options.contains("--record");
    for (const auto& [name, value] : options) {
        if (name == "--interval")
            watch.IntervalSeconds = static_cast<int32_t>(ParseNumber(name, value, 1, 60));
        else if (name == "--count")
            watch.Count = ParseNumber(name, value, 1, INT32_MAX);
        else if (name == "--history")
            watch.History = static_cast<int32_t>(ParseNumber(name, value, 1, INT32_MAX));
        else if (name == "--csv" && value.empty())
            throw EUsageError("--csv braucht einen Dateinamen");
        else if (name == "--csv")
            watch.CsvFile = value;
        else if (name == "--csv-separator")
            watch.CsvSeparator = Util::NamedOptionValue(Snmp::CsvSeparatorOptions, name, value);
    }
    // This check runs once all options are read, since it depends on whether --csv gave a file.
    if (watch.CsvFile.empty() && options.contains("--csv-separator"))
        throw EUsageError("--csv-separator gilt nur zusammen mit --csv");
    return watch;
}

// True once an interface has more samples than its history keeps.
bool HistoryDrops(const std::vector<Snmp::TPortInfo>& APorts, int32_t ALimit)
{
    // One interface over the limit is enough, so 86401 samples against a limit of 86400 gives
    // true.
    return std::any_of(APorts.begin(), APorts.end(),
                       [&](const Snmp::TPortInfo& APort) { return APort.SampleCount > ALimit; });
}

nlohmann::ordered_json CycleJson(const std::vector<Snmp::TPortInfo>& APorts,
                                 const std::vector<Snmp::TPollResult>& AResults, const std::string& AError)
{
    nlohmann::ordered_json interfaces = nlohmann::ordered_json::array();
    for (size_t i = 0; i < APorts.size(); ++i) {
        const Snmp::TPortInfo& port = APorts[i];
        // A port is valid only when a result exists at its position, carries the same ifIndex and
        // is marked valid. A shorter or shifted result list marks the port invalid instead of
        // pairing it with another port's result.
        const bool valid = i < AResults.size() && AResults[i].IfIndex == port.IfIndex && AResults[i].Valid;
        // Without a speed there is no utilisation.
        const auto percent = [&](double APercent) {
            return port.HasSpeed() ? nlohmann::ordered_json(APercent) : nlohmann::ordered_json(nullptr);
        };
        interfaces.push_back({{"ifIndex", port.IfIndex},
                              {"name", port.DisplayName()},
                              {"valid", valid},
                              {"inBps", port.InBps},
                              {"outBps", port.OutBps},
                              {"inPct", percent(port.InPct())},
                              {"outPct", percent(port.OutPct())},
                              {"inErrDelta", port.InErrDelta},
                              {"outErrDelta", port.OutErrDelta},
                              {"operStatus", port.OperStatus},
                              {"samples", port.SampleCount},
                              {"gone", port.Gone},
                              {"discontinuities", port.Discontinuities}});
    }
    const Snmp::TCycleFacts facts = Snmp::CycleFacts(AResults);
    const double refresh = facts.RefreshSeconds;
    // Tenths of a second: the estimate is no finer than the poll's timing.
    const nlohmann::ordered_json refreshJson =
        refresh > 0 ? nlohmann::ordered_json(std::round(refresh * 10) / 10) : nlohmann::ordered_json(nullptr);
    // The time stamp is taken when the object is built, at whole seconds.
    return {{"time", IsoLocalTime(std::time(nullptr) * 1000LL)},
            {"error", AError},
            {"deviceRestarted", facts.Restarted},
            {"interfacesRenumbered", facts.Renumbered},
            {"counterRefreshSeconds", refreshJson},
            {"counterRefreshPerInterface", facts.RefreshPerPort},
            {"interfaces", std::move(interfaces)}};
}

} // namespace

// Returns 1 when no cycle delivered counter readings, even after a successful discovery, and 0
// otherwise.
int RunWatch(const TCliOptions& AOptions)
{
    const TWatchOptions watch = ParseWatchOptions(AOptions);
    const Snmp::TSnmpSettings& settings = AOptions.Connection;
    if (!watch.CsvFile.empty())
        Snmp::CheckCsvTarget(watch.CsvFile);
    Snmp::TDeviceInfo device;
    std::vector<Snmp::TPortInfo> ports = Snmp::DiscoverInterfaces(settings, device);
    Snmp::SetHistoryLimit(ports, watch.History);
    // The first cycle only takes the reference readings.
    for (Snmp::TPortInfo& port : ports)
        port.ResetCounters();

    // Said from the recorder's thread: once when writing stops and once when it goes on; the
    // measurement never stops for it.
    std::unique_ptr<History::TBackgroundRecorder> recorder;
    if (watch.Record) {
        recorder = std::make_unique<History::TBackgroundRecorder>(
            History::THistoryStore::DefaultPath(), History::THistoryStore::TRetention{},
            [](const std::string& AMessage, bool AFailure) {
                // A non-failure message that is empty means writing goes on again; any other
                // non-failure message is printed as it stands.
                if (AFailure)
                    std::cerr << "Aufzeichnung unterbrochen: " << AMessage << std::endl;
                else if (AMessage.empty())
                    std::cerr << "Aufzeichnung läuft wieder." << std::endl;
                else
                    std::cerr << AMessage << std::endl;
            });
        // Begin gets the host, the port and the samples of the freshly reset ports before the
        // first cycle runs.
        recorder->Begin(settings.Host, settings.Port, History::TakeSamples(ports));
    }

    // For example, --interval 5 gives 5000 ms, used both as the poll thread's period and by
    // ApplyPollResults.
    const int32_t intervalMs = watch.IntervalSeconds * 1000;
    // From here on SIGINT and SIGTERM end the measurement in order.
    TEventLoop loop;
    if (!watch.Json)
        std::cout << Snmp::PollStartText(intervalMs) << std::endl;
    int64_t cycles = 0;
    bool anyRead = false;
    // anyRead and historyFull persist across cycles through the callback's by-reference capture;
    // historyFull makes the warning appear only once.
    bool historyFull = false;
    {
        const auto onData = [&](const std::vector<Snmp::TPollResult>& AResults, const std::string& AError) {
            const int32_t read = Snmp::ApplyPollResults(ports, AResults, intervalMs);
            // A positive return in any single cycle is enough for exit status 0.
            anyRead = anyRead || read > 0;
            // What a cycle prints is recorded by then: a script may read the history at once.
            if (recorder) {
                recorder->Record(History::TakeSamples(ports));
                recorder->Flush();
            }
            if (!historyFull && HistoryDrops(ports, watch.History)) {
                historyFull = true;
                std::cerr << "Verlauf voll: es werden nur die letzten " << watch.History
                          << " Werte je Interface behalten (--history)." << std::endl;
            }
            if (watch.Json)
                std::cout << CycleJson(ports, AResults, AError).dump(-1, ' ', false,
                                                                     nlohmann::json::error_handler_t::replace);
            else
                std::cout << Snmp::PollStatusText(ports, read, AError, Util::NowOleDate(), Snmp::CycleFacts(AResults));
            std::cout << std::endl;
            // cycles is only counted when --count was given, because && short-circuits; with
            // --count 3 the third callback quits the loop.
            if (watch.Count && ++cycles >= *watch.Count)
                loop.Quit();
        };
        // Leaving the block ends the thread after its current request and drops its pending posts.
        const Snmp::TPollThread thread(settings, Snmp::PollTargetsOf(ports), intervalMs, onData, loop.Dispatcher());
        if (loop.Run())
            loop.ExitOnNextSignal();   // a second signal need not wait for the pending request
    }

    // The export runs after the loop and the thread have stopped, so no callback changes the ports
    // while they are written.
    if (!watch.CsvFile.empty()) {
        Snmp::WriteCsvFile(watch.CsvFile, ports, watch.CsvSeparator);
        if (!watch.Json)
            std::cout << "Exportiert: " << std::filesystem::absolute(watch.CsvFile).string() << std::endl;
    }
    if (!anyRead) {
        std::cerr << "Kein Abfragezyklus hat Zählerstände geliefert." << std::endl;
        return 1;
    }
    return 0;
}

} // namespace Cli
