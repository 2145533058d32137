/*
 * Scans a PromQL expression once, left to right, and sorts each name into metrics, labels or
 * Grafana variables by its surroundings. These are the bracket it stands in, whether "(" follows
 * it, and whether it is a keyword. A single pending closing character, not a stack, records
 * whether the scan is inside braces, a range or a grouping list.
 */
#include "tests/exporter/promql_names.h"

#include <algorithm>
#include <cctype>

namespace ExporterTest {

namespace {

const std::set<std::string> kGroupingKeywords = {"by", "without", "on", "ignoring", "group_left", "group_right"};
// Aggregations may stand before their grouping ("sum by (x) (...)"), away from their "(".
const std::set<std::string> kOtherKeywords = {"and", "or", "unless", "bool", "offset", "atan2", "inf", "nan",
                                              "sum", "min", "max", "avg", "group", "stddev", "stdvar", "count",
                                              "count_values", "bottomk", "topk", "quantile"};

bool NameStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}

bool NameChar(char c)
{
    return NameStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

} // namespace

TPromqlNames PromqlNames(const std::string& AExpr)
{
    TPromqlNames names;
    const size_t size = AExpr.size();
    const auto nextNonSpace = [&](size_t APos) {
        while (APos < size && std::isspace(static_cast<unsigned char>(AExpr[APos])))
            ++APos;
        return APos;
    };
    // Grafana puts its variables into strings as well: "$job", "${instance:regex}".
    const auto readVariable = [&](size_t APos) {
        // "$job" records "job". "${instance:regex}" records "instance", stops at ':' and resumes
        // past '}'. Without a '}', the scan jumps to the end.
        const bool braced = APos + 1 < size && AExpr[APos + 1] == '{';
        size_t end = APos + (braced ? 2 : 1);
        const size_t start = end;
        while (end < size && NameChar(AExpr[end]) && AExpr[end] != ':')
            ++end;
        names.Variables.insert(AExpr.substr(start, end - start));
        return braced ? std::min(AExpr.find('}', end), size - 1) + 1 : end;
    };
    char closing = 0;             // '}' in a label matcher, ']' in a range, ')' in a grouping list
    bool groupingNext = false;    // a grouping keyword was read: its "(" opens a list of labels
    size_t pos = 0;
    while (pos < size) {
        const char c = AExpr[pos];
        // Strings are passed over except for the variables in them. A backslash skips two
        // characters except in backtick strings, which have no escapes.
        if (c == '"' || c == '\'' || c == '`') {
            for (++pos; pos < size && AExpr[pos] != c;) {
                if (AExpr[pos] == '$')
                    pos = readVariable(pos);
                else
                    pos += AExpr[pos] == '\\' && c != '`' ? 2 : 1;
            }
            ++pos;
        } else if (c == '$') {
            pos = readVariable(pos);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            // Numbers and durations such as 5m or 1.5e3 are taken whole, so their letters are not
            // read as names.
            while (pos < size && (NameChar(AExpr[pos]) || AExpr[pos] == '.'))
                ++pos;
        } else if (NameStart(c)) {
            const size_t start = pos;
            while (pos < size && NameChar(AExpr[pos]))
                ++pos;
            const std::string name = AExpr.substr(start, pos - start);
            const size_t next = nextNonSpace(pos);
            // In "rate(x[5m])", rate is a call, x is a metric and 5m is skipped inside the range.
            const bool call = next < size && AExpr[next] == '(';
            // In "sum by (job) (up{instance=\"a\"})", job and instance are labels, up is a metric,
            // and sum and by are keywords.
            if (closing == '}' || closing == ')')
                names.Labels.insert(name);
            else if (closing != ']' && !call && !kOtherKeywords.contains(name) && !kGroupingKeywords.contains(name))
                names.Metrics.insert(name);
            // A grouping keyword counts only outside brackets. Its "(" must come next, apart from
            // spaces.
            groupingNext = closing == 0 && kGroupingKeywords.contains(name);
        } else {
            if (c == '(' && groupingNext)
                closing = ')';
            else if (c == '{' || c == '[')
                closing = c == '{' ? '}' : ']';
            else if (c == closing)
                closing = 0;
            // Every character that is not a space clears the pending grouping, including the "("
            // that has just opened the list.
            if (!std::isspace(static_cast<unsigned char>(c)))
                groupingNext = false;
            ++pos;
        }
    }
    return names;
}

} // namespace ExporterTest
