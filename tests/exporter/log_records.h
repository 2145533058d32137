#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace ExporterTest {

// One line of the exporter's log: key -> value, the values unescaped.
using TLogRecord = std::map<std::string, std::string>;

// The records of logfmt lines; raises std::runtime_error for a line that is not logfmt.
std::vector<TLogRecord> ParseLogfmt(const std::string& AText);
// The records of JSON lines, one object of strings each; raises for anything else.
std::vector<TLogRecord> ParseJsonLines(const std::string& AText);
// The first of ARecords that holds every key of AWanted with its value, or nullptr.
const TLogRecord* FindLogRecord(const std::vector<TLogRecord>& ARecords, const TLogRecord& AWanted);
// How many of ARecords hold every key of AWanted with its value.
size_t CountLogRecords(const std::vector<TLogRecord>& ARecords, const TLogRecord& AWanted);

} // namespace ExporterTest
