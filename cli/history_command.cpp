/*
 * Runs the history command. It parses the options into THistoryOptions, opens the history store at
 * its default path, finds the device's recorded interfaces and prints each interface's samples in
 * the chosen range, optionally averaged into fixed steps. The output is built in one string and
 * written at the end, as text lines, JSON lines, or CSV with semicolons and CRLF.
 * RecordedInterfaces is also used by the report command.
 */
#include "cli/history_command.h"

#include "cli/command_options.h"
#include "cli/line_escape.h"
#include "cli/time_text.h"
#include "history/history_store.h"
#include "monitor/csv_export.h"
#include "util/ole_date.h"
#include "util/text_format.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>

namespace Cli {

namespace {

struct THistoryOptions {
    std::string Interface;   // empty: all
    TTimeRange Range;
    int64_t StepMs = 0;      // 0: every sample
    bool Json = false;
    bool Csv = false;
};

THistoryOptions ParseHistoryOptions(const TCliOptions& AOptions)
{
    const auto options = ParseCommandOptions(AOptions.Command, AOptions.Arguments,
                                             {.Flags = {"--json", "--csv"}, .Valued = {"--interface", "--from", "--to", "--step"}});
    THistoryOptions history;
    // The range is parsed against the current time, so relative forms of --from and --to count
    // back from now.
    history.Range = ParseTimeRange(options, Util::NowUnixMs());
    history.Json = options.contains("--json");
    history.Csv = options.contains("--csv");
    for (const auto& [name, value] : options) {
        if (name == "--interface")
            history.Interface = value;
        else if (name == "--step")
            history.StepMs = ParseNumber(name, value, 1, 31'536'000) * 1000;
    }
    // Either flag alone is allowed; the check after parsing refuses the two together.
    if (history.Json && history.Csv)
        throw EUsageError("--json und --csv schließen einander aus");
    return history;
}

// The samples averaged over steps of AStepMs from AFromMs on, each at its step's start; a
// step without samples stays out (a gap stays a gap).
std::vector<History::TSample> Averaged(const std::vector<History::TSample>& ASamples, int64_t AFromMs, int64_t AStepMs)
{
    std::vector<History::TSample> steps;
    for (size_t i = 0; i < ASamples.size();) {
        // Rounds the sample's time down to a step boundary counted from AFromMs. With AFromMs 0
        // and a step of 300000, a sample at 700000 falls in the step that starts at 600000.
        // Samples must come in time order for one step to gather all of its samples.
        const int64_t start = AFromMs + (ASamples[i].TimeMs - AFromMs) / AStepMs * AStepMs;
        double in = 0;
        double out = 0;
        size_t count = 0;
        // The inner loop always takes sample i, because its time lies below start + AStepMs, so
        // count is never zero in the division below.
        for (; i < ASamples.size() && ASamples[i].TimeMs < start + AStepMs; ++i, ++count) {
            in += static_cast<double>(ASamples[i].InBps);
            out += static_cast<double>(ASamples[i].OutBps);
        }
        // Averages are rounded to the nearest whole bit per second; for example, 100 and 101 give
        // 101, because llround rounds 100.5 away from zero.
        steps.push_back({start, static_cast<uint64_t>(std::llround(in / static_cast<double>(count))),
                         static_cast<uint64_t>(std::llround(out / static_cast<double>(count)))});
    }
    return steps;
}

} // namespace

std::optional<std::vector<History::TRecordedInterface>> RecordedInterfaces(History::THistoryStore& AStore,
                                                                           const Snmp::TSnmpSettings& AConnection,
                                                                           const std::string& AName)
{
    // This text is only used in the messages.
    const std::string device = AConnection.Host + ":" + std::to_string(AConnection.Port);
    const std::optional<int64_t> id = AStore.Device(AConnection.Host, AConnection.Port, false);
    // A device that the store has no id for gives nullopt and a message.
    if (!id) {
        std::cerr << "Keine Aufzeichnung von " << device << std::endl;
        return std::nullopt;
    }
    std::vector<History::TRecordedInterface> interfaces = AStore.Interfaces(*id);
    if (!AName.empty()) {
        // The name must match exactly; if several interfaces share it, they all stay.
        std::erase_if(interfaces, [&](const History::TRecordedInterface& AInterface) { return AInterface.Name != AName; });
        if (interfaces.empty()) {
            std::cerr << "Kein Interface \"" << AName << "\" in der Aufzeichnung von " << device << std::endl;
            return std::nullopt;
        }
    }
    return interfaces;
}

int RunHistory(const TCliOptions& AOptions)
{
    const THistoryOptions options = ParseHistoryOptions(AOptions);
    History::THistoryStore store(History::THistoryStore::DefaultPath());
    const std::optional<std::vector<History::TRecordedInterface>> found =
        RecordedInterfaces(store, AOptions.Connection, options.Interface);
    // Exit status 1 when the device or interface has no recording; the reason is already on
    // stderr.
    if (!found)
        return 1;
    const std::vector<History::TRecordedInterface>& interfaces = *found;
    std::string out;
    if (options.Csv)
        out = "\xEF\xBB\xBFZeit;Name;IfIndex;In (bit/s);Out (bit/s)\r\n";
    for (const History::TRecordedInterface& interface : interfaces) {
        std::vector<History::TSample> samples = store.Samples(interface.Id, options.Range.FromMs, options.Range.ToMs);
        if (options.StepMs > 0)
            samples = Averaged(samples, options.Range.FromMs, options.StepMs);
        for (const History::TSample& sample : samples) {
            if (options.Json) {
                // One JSON object per line, with the time as local ISO text that includes the
                // offset.
                out += nlohmann::ordered_json({{"time", IsoLocalTime(sample.TimeMs)},
                                               {"name", interface.Name},
                                               {"ifIndex", interface.IfIndex},
                                               {"inBps", sample.InBps},
                                               {"outBps", sample.OutBps}})
                           .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                out += '\n';
            } else {
                // The name comes from the device: quoted for CSV, escaped for a terminal.
                const char* format = options.Csv ? "%s;%s;%d;%llu;%llu\r\n" : "%s\t%s\t%d\t%llu\t%llu\n";
                const std::string name = options.Csv ? Snmp::CsvQuote(interface.Name) : EscapeForLine(interface.Name);
                out += Util::Format(format, IsoLocalTime(sample.TimeMs).c_str(), name.c_str(), interface.IfIndex,
                                    static_cast<unsigned long long>(sample.InBps),
                                    static_cast<unsigned long long>(sample.OutBps));
            }
        }
    }
    // Nothing is printed until every interface has been read and formatted.
    std::cout << out << std::flush;
    return 0;
}

} // namespace Cli
