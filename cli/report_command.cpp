#include "cli/report_command.h"

#include "cli/command_options.h"
#include "cli/history_command.h"
#include "cli/line_escape.h"
#include "cli/time_text.h"
#include "history/report.h"
#include "monitor/csv_export.h"
#include "util/text_format.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace Cli {

int RunReport(const TCliOptions& AOptions)
{
    const auto options = ParseCommandOptions(AOptions.Command, AOptions.Arguments,
                                             {.Flags = {"--json", "--csv"}, .Valued = {"--from", "--to", "--alarm"}});
    const TTimeRange range = ParseTimeRange(options, NowMs());
    const bool json = options.contains("--json");
    const bool csv = options.contains("--csv");
    if (json && csv)
        throw EUsageError("--json und --csv schließen einander aus");
    const int64_t alarmPercent = options.contains("--alarm") ? ParseNumber("--alarm", options.at("--alarm"), 1, 100) : 80;

    History::THistoryStore store(History::THistoryStore::DefaultPath());
    const auto interfaces = RecordedInterfaces(store, AOptions.Connection, {});
    if (!interfaces)
        return 1;
    std::string out = csv ? "\xEF\xBB\xBFName;IfIndex;In Mittel (bit/s);In Max (bit/s);In 95 % (bit/s);In Bytes;"
                            "In über Alarm (s);Out Mittel (bit/s);Out Max (bit/s);Out 95 % (bit/s);Out Bytes;"
                            "Out über Alarm (s)\r\n"
                          : json ? "" : "Name\tIfIndex\tIn Mittel\tIn Max\tIn 95 %\tIn Bytes\tIn über Alarm\tOut Mittel\t"
                                        "Out Max\tOut 95 %\tOut Bytes\tOut über Alarm\n";
    for (const History::TRecordedInterface& interface : *interfaces) {
        const double alarm = static_cast<double>(interface.SpeedBps) * static_cast<double>(alarmPercent) / 100;
        const History::TFigures f = History::Evaluate(store.Minutes(interface.Id, range.FromMs, range.ToMs), alarm);
        if (json) {
            nlohmann::ordered_json row = {{"name", interface.Name}, {"ifIndex", interface.IfIndex}};
            for (const auto& [prefix, d] : {std::pair{"in", &f.In}, std::pair{"out", &f.Out}}) {
                const std::string p = prefix;
                row[p + "AvgBps"] = d->AvgBps;
                row[p + "MaxBps"] = d->MaxBps;
                row[p + "95Bps"] = d->P95Bps;
                row[p + "Bytes"] = d->Bytes;
                row[p + "SecondsAboveAlarm"] = d->SecondsAboveAlarm;
            }
            out += row.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
            continue;
        }
        const char sep = csv ? ';' : '\t';
        out += csv ? Snmp::CsvQuote(interface.Name) : EscapeForLine(interface.Name);
        out += sep + std::to_string(interface.IfIndex);
        for (const History::TDirectionFigures* d : {&f.In, &f.Out}) {
            for (const double value : {d->AvgBps, d->MaxBps, d->P95Bps, d->Bytes, d->SecondsAboveAlarm})
                out += sep + Util::Format("%.0f", value);
        }
        out += csv ? "\r\n" : "\n";
    }
    std::cout << out << std::flush;
    return 0;
}

} // namespace Cli
