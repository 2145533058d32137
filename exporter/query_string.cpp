/*
 * Splits a URL query on '&' and '=' and percent-decodes each name and value. Parsing stops at the
 * first field that fails to decode or repeats a name.
 */
#include "exporter/query_string.h"

#include "util/percent_encoding.h"

#include <optional>

namespace Exporter {

namespace {

// Nothing for a broken escape or one that gives a NUL byte.
std::optional<std::string> Decode(std::string_view AText)
{
    std::optional<std::string> decoded = Util::PercentDecode(AText, true);
    if (decoded && decoded->find('\0') != std::string::npos)
        return std::nullopt;
    return decoded;
}

} // namespace

TQueryString ParseQueryString(std::string_view ARaw)
{
    TQueryString result;
    while (!ARaw.empty()) {
        const size_t end = ARaw.find('&');
        const std::string_view field = ARaw.substr(0, end);
        ARaw = end == std::string_view::npos ? std::string_view() : ARaw.substr(end + 1);
        // Empty fields, as in "a=1&&b=2" or after a trailing '&', are skipped.
        if (field.empty())
            continue;
        const size_t equals = field.find('=');
        const std::string_view rawName = field.substr(0, equals);
        const auto name = Decode(rawName);
        // A field without '=' gets an empty value, so "debug" gives debug = "".
        const auto value = Decode(equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1));
        if (!name || !value) {
            result.Error = "Parameter " + (name ? *name : std::string(rawName)) + " enthält ein ungültiges Zeichen.";
            return result;
        }
        // Names are compared after decoding, so "a=1&%61=2" is a repeat; fields before the error
        // stay in Values.
        if (!result.Values.emplace(*name, *value).second) {
            result.Error = "Parameter " + *name + " ist mehrfach angegeben.";
            return result;
        }
    }
    return result;
}

} // namespace Exporter
