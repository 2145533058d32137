/*
 * Runs the report command. It parses the range, the output choice and the alarm percentage, loads
 * every recorded interface of the device through RecordedInterfaces, and lets History::ReportRows
 * compute the figures for each interface. It prints them as CSV through ReportCsv, as JSON lines,
 * or as a tab-separated table.
 */
#include "cli/report_command.h"

#include "cli/command_options.h"
#include "cli/history_command.h"
#include "cli/line_escape.h"
#include "cli/time_text.h"
#include "history/report.h"
#include "util/ole_date.h"
#include "util/text_format.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace Cli {

int RunReport(const TCliOptions& AOptions)
{
    const auto options = ParseCommandOptions(AOptions.Command, AOptions.Arguments,
                                             {.Flags = {"--json", "--csv"}, .Valued = {"--from", "--to", "--alarm"}});
    const TTimeRange range = ParseTimeRange(options, Util::NowUnixMs());
    const bool json = options.contains("--json");
    const bool csv = options.contains("--csv");
    if (json && csv)
        throw EUsageError("--json und --csv schließen einander aus");
    // --alarm must be 1 to 100 and is 80 when absent; at() is reached only after contains has
    // found the key.
    const int64_t alarmPercent = options.contains("--alarm") ? ParseNumber("--alarm", options.at("--alarm"), 1, 100) : 80;

    History::THistoryStore store(History::THistoryStore::DefaultPath());
    // An empty name selects every recorded interface.
    const auto interfaces = RecordedInterfaces(store, AOptions.Connection, {});
    if (!interfaces)
        return 1;
    const std::vector<History::TReportRow> rows =
        History::ReportRows(store, *interfaces, range.FromMs, range.ToMs, static_cast<int32_t>(alarmPercent));
    if (csv) {
        // ReportCsv builds the whole CSV with ';' as separator; the text header below is not used
        // for it.
        std::cout << History::ReportCsv(rows, ';') << std::flush;
        return 0;
    }
    // The header and each row have twelve columns: the name, the index, and five figures for each
    // direction.
    std::string out = json ? "" : "Name\tIfIndex\tIn Mittel\tIn Max\tIn 95 %\tIn Bytes\tIn über Alarm\tOut Mittel\t"
                                 "Out Max\tOut 95 %\tOut Bytes\tOut über Alarm\n";
    for (const History::TReportRow& row : rows) {
        const History::TFigures& f = row.Figures;
        if (json) {
            nlohmann::ordered_json line = {{"name", row.Name}, {"ifIndex", row.IfIndex}};
            // The keys are built from the prefix: "in" gives inAvgBps, inMaxBps, in95Bps, inBytes
            // and inSecondsAboveAlarm, and "out" gives the same with out.
            for (const auto& [prefix, d] : {std::pair{"in", &f.In}, std::pair{"out", &f.Out}}) {
                // The prefix is a const char*, so it is turned into a string before the
                // concatenation.
                const std::string p = prefix;
                line[p + "AvgBps"] = d->AvgBps;
                line[p + "MaxBps"] = d->MaxBps;
                line[p + "95Bps"] = d->P95Bps;
                line[p + "Bytes"] = d->Bytes;
                line[p + "SecondsAboveAlarm"] = d->SecondsAboveAlarm;
            }
            out += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
            continue;
        }
        out += EscapeForLine(row.Name) + '\t' + std::to_string(row.IfIndex);
        for (const History::TDirectionFigures* d : {&f.In, &f.Out}) {
            for (const double value : {d->AvgBps, d->MaxBps, d->P95Bps, d->Bytes, d->SecondsAboveAlarm})
                out += '\t' + Util::Format("%.0f", value);
        }
        out += '\n';
    }
    std::cout << out << std::flush;
    return 0;
}

} // namespace Cli
