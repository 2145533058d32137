/*
 * Turns the exporter's log text into one key-to-value map per line, from logfmt parsed by hand
 * with quoting and escapes, or from JSON lines through nlohmann::json. Any malformed line throws,
 * so a test fails instead of quietly missing a record. Lookups then match records that hold every
 * wanted key with the same value; extra keys are allowed.
 */
#include "tests/exporter/log_records.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace ExporterTest {

namespace {

// A quoted logfmt value from after its opening quote to after its closing one.
std::string QuotedValue(const std::string& ALine, size_t& APos)
{
    std::string value;
    while (APos < ALine.size() && ALine[APos] != '"') {
        char c = ALine[APos++];
        if (c == '\\' && APos < ALine.size()) {
            const char escaped = ALine[APos++];
            if (escaped == 'n')
                c = '\n';
            else if (escaped == 'r')
                c = '\r';
            else if (escaped == 't')
                c = '\t';
            else if (escaped == 'u' && APos + 4 <= ALine.size()) {
                c = static_cast<char>(std::stoi(ALine.substr(APos, 4), nullptr, 16));
                APos += 4;
            } else
                c = escaped;
        }
        value += c;
    }
    // Reaching the end without a closing quote throws. Otherwise APos ends just past the closing
    // quote.
    if (APos == ALine.size())
        throw std::runtime_error("unterminated quote in: " + ALine);
    ++APos;
    return value;
}

TLogRecord LogfmtRecord(const std::string& ALine)
{
    TLogRecord record;
    size_t pos = 0;
    while (pos < ALine.size()) {
        const size_t equals = ALine.find('=', pos);
        // Each pair needs a key of at least one char with no space before '='. For example,
        // level=info msg="a b" gives level to info and msg to "a b".
        if (equals == std::string::npos || equals == pos || ALine.find(' ', pos) < equals)
            throw std::runtime_error("no key=value at " + std::to_string(pos) + " in: " + ALine);
        const std::string key = ALine.substr(pos, equals - pos);
        pos = equals + 1;
        std::string value;
        if (pos < ALine.size() && ALine[pos] == '"') {
            ++pos;
            value = QuotedValue(ALine, pos);
        } else {
            const size_t end = std::min(ALine.find(' ', pos), ALine.size());
            value = ALine.substr(pos, end - pos);
            pos = end;
        }
        // A key given twice throws instead of one value replacing the other.
        if (!record.emplace(key, value).second)
            throw std::runtime_error("key " + key + " twice in: " + ALine);
        // Pairs are separated by exactly one space. A second space makes the next key start with a
        // space, which the check above rejects.
        if (pos < ALine.size() && ALine[pos++] != ' ')
            throw std::runtime_error("no space after " + key + " in: " + ALine);
    }
    return record;
}

template <typename TParse>
std::vector<TLogRecord> EachLine(const std::string& AText, TParse AParse)
{
    std::vector<TLogRecord> records;
    std::istringstream lines(AText);
    // getline adds no record for the newline after the last line. An empty line inside gives an
    // empty record in logfmt but throws as JSON.
    for (std::string line; std::getline(lines, line);)
        records.push_back(AParse(line));
    return records;
}

bool HoldsAll(const TLogRecord& ARecord, const TLogRecord& AWanted)
{
    // An empty AWanted matches every record, so FindLogRecord returns the first one and
    // CountLogRecords counts all.
    return std::all_of(AWanted.begin(), AWanted.end(), [&](const auto& AField) {
        const auto value = ARecord.find(AField.first);
        return value != ARecord.end() && value->second == AField.second;
    });
}

} // namespace

std::vector<TLogRecord> ParseLogfmt(const std::string& AText)
{
    return EachLine(AText, LogfmtRecord);
}

std::vector<TLogRecord> ParseJsonLines(const std::string& AText)
{
    // nlohmann throws for a line that is not an object or has a value that is not a string.
    return EachLine(AText, [](const std::string& ALine) { return nlohmann::json::parse(ALine).get<TLogRecord>(); });
}

const TLogRecord* FindLogRecord(const std::vector<TLogRecord>& ARecords, const TLogRecord& AWanted)
{
    const auto found =
        std::find_if(ARecords.begin(), ARecords.end(), [&](const TLogRecord& ARecord) { return HoldsAll(ARecord, AWanted); });
    // The pointer points into ARecords, so it stays valid only while that vector is unchanged.
    return found == ARecords.end() ? nullptr : &*found;
}

size_t CountLogRecords(const std::vector<TLogRecord>& ARecords, const TLogRecord& AWanted)
{
    return static_cast<size_t>(
        std::count_if(ARecords.begin(), ARecords.end(), [&](const TLogRecord& ARecord) { return HoldsAll(ARecord, AWanted); }));
}

} // namespace ExporterTest
