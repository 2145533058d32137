#include "exporter/query_string.h"

#include <optional>

namespace Exporter {

namespace {

int HexDigit(char AChar)
{
    if (AChar >= '0' && AChar <= '9')
        return AChar - '0';
    if (AChar >= 'a' && AChar <= 'f')
        return AChar - 'a' + 10;
    if (AChar >= 'A' && AChar <= 'F')
        return AChar - 'A' + 10;
    return -1;
}

// Nothing for a broken escape or one that gives a NUL byte.
std::optional<std::string> Decode(std::string_view AText)
{
    std::string decoded;
    decoded.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] == '+') {
            decoded += ' ';
        } else if (AText[i] != '%') {
            decoded += AText[i];
        } else {
            const int high = i + 2 < AText.size() ? HexDigit(AText[i + 1]) : -1;
            const int low = high >= 0 ? HexDigit(AText[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    if (decoded.find('\0') != std::string::npos)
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
        if (field.empty())
            continue;
        const size_t equals = field.find('=');
        const std::string_view rawName = field.substr(0, equals);
        const auto name = Decode(rawName);
        const auto value = Decode(equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1));
        if (!name || !value) {
            result.Error = "Parameter " + (name ? *name : std::string(rawName)) + " enthält ein ungültiges Zeichen.";
            return result;
        }
        if (!result.Values.emplace(*name, *value).second) {
            result.Error = "Parameter " + *name + " ist mehrfach angegeben.";
            return result;
        }
    }
    return result;
}

} // namespace Exporter
