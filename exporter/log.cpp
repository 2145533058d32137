/*
 * Turns log events into single lines and writes them. Log and LogLimited drop anything below the
 * minimum level, then take the lock and pass the time, level, message and fields to Write. Write
 * builds a millisecond UTC timestamp and a logfmt or JSON line, then hands it to the write
 * function. LogLimited also keeps a map from a key (level, message and chosen field values) to
 * when that key last went out and how many repeats were held back since. ForgetQuietRepeats prunes
 * that map under the same lock.
 */
#include "exporter/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace Exporter {

namespace {

using Clock = std::chrono::system_clock;

// UTC to the millisecond, as Prometheus's own components write it.
std::string Timestamp(Clock::time_point ANow)
{
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(ANow);
    const std::time_t seconds = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(millis));
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    std::array<char, 32> text{};
    // The date and time take 19 characters, leaving room in the 32 for ".mmmZ" and the terminating
    // NUL.
    const size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &utc);
    // Milliseconds within the second: 12.345 s past the epoch gives 345, written as ".345Z".
    const auto fraction = (millis.time_since_epoch() % std::chrono::seconds(1)).count();
    std::snprintf(text.data() + length, text.size() - length, ".%03uZ", static_cast<unsigned>(fraction));
    return text.data();
}

// A value stays bare unless a space, '=', '"' or a control character would end or break it
// (as in Go's logfmt, which Prometheus's components write); quoted, backslash, quote and
// control characters are escaped.
void AppendLogfmtValue(std::string& AOut, std::string_view AValue)
{
    // An empty value is never bare, so it is written as "" and the key keeps a visible value.
    const bool bare = !AValue.empty() && AValue.find_first_of(" =\"") == std::string_view::npos &&
                      std::none_of(AValue.begin(), AValue.end(), [](char c) {
                          return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                      });
    if (bare) {
        AOut += AValue;
        return;
    }
    AOut += '"';
    for (const char c : AValue) {
        switch (c) {
        case '"': AOut += "\\\""; break;
        case '\\': AOut += "\\\\"; break;
        case '\n': AOut += "\\n"; break;
        case '\r': AOut += "\\r"; break;
        case '\t': AOut += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                std::array<char, 8> escaped{};
                std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(c));
                AOut += escaped.data();
            } else {
                AOut += c;
            }
        }
    }
    AOut += '"';
}

std::string LogfmtLine(const std::string& ATime, TLogLevel ALevel, std::string_view AMessage, const TLogFields& AFields)
{
    std::string line = "ts=" + ATime + " level=" + LogLevels.Name(ALevel) + " msg=";
    AppendLogfmtValue(line, AMessage);
    for (const TLogField& field : AFields) {
        line += ' ' + field.Key + '=';
        AppendLogfmtValue(line, field.Value);
    }
    return line + '\n';
}

std::string JsonLine(const std::string& ATime, TLogLevel ALevel, std::string_view AMessage, const TLogFields& AFields)
{
    nlohmann::ordered_json line = {{"ts", ATime}, {"level", LogLevels.Name(ALevel)}, {"msg", AMessage}};
    // A field whose key is already present, including ts, level or msg, replaces that value in its
    // first position.
    for (const TLogField& field : AFields)
        line[field.Key] = field.Value;
    // Texts from devices need not be UTF-8; a broken sequence must not break the line.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

void WriteToStderr(const std::string& ALine)
{
    size_t written = 0;
    // A short write sends the rest on the next pass, and an interrupted one is retried. Any other
    // error or a zero-length write drops the rest of the line.
    while (written < ALine.size()) {
        const ssize_t n = ::write(STDERR_FILENO, ALine.data() + written, ALine.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += static_cast<size_t>(n);
    }
}

} // namespace

TLogger::TLogger(TLogLevel AMinLevel, TLogFormat AFormat)
    : TLogger(AMinLevel, AFormat, WriteToStderr, [] { return Clock::now(); })
{
}

TLogger::TLogger(TLogLevel AMinLevel, TLogFormat AFormat, TWrite AWrite, TClock AClock)
    : FMinLevel(AMinLevel), FFormat(AFormat), FWrite(std::move(AWrite)), FClock(std::move(AClock))
{
}

void TLogger::Log(TLogLevel ALevel, std::string_view AMessage, const TLogFields& AFields)
{
    // The level is checked before locking, so dropped lines never wait on the lock.
    if (ALevel < FMinLevel)
        return;
    const std::lock_guard guard(FLock);
    Write(FClock(), ALevel, AMessage, AFields);
}

void TLogger::LogLimited(TLogLevel ALevel, std::string_view AMessage, const TLogFields& AFields,
                         const std::vector<std::string_view>& ALimitBy)
{
    if (ALevel < FMinLevel)
        return;
    // The '\0' separators keep the values ("a","bc") apart from ("ab","c"). A field named in
    // ALimitBy but absent adds only its separator, just as an empty value would.
    std::string key = std::string(LogLevels.Name(ALevel)) + '\0' + std::string(AMessage);
    for (const std::string_view name : ALimitBy) {
        key += '\0';
        const auto field = std::find_if(AFields.begin(), AFields.end(), [&](const TLogField& f) { return f.Key == name; });
        if (field != AFields.end())
            key += field->Value;
    }

    const std::lock_guard guard(FLock);
    const Clock::time_point now = FClock();
    // Pruning comes before the lookup, so a key forgotten here counts as new and goes out at once.
    ForgetQuietRepeats(now);
    const auto [repeat, first] = FRepeats.try_emplace(std::move(key), TRepeat{now, 0});
    if (first) {
        Write(now, ALevel, AMessage, AFields);
        return;
    }
    // Example: written at 0 s, repeats at 10 s and 30 s are only counted (Suppressed 2). One at 61
    // s goes out with suppressed=2 and restarts the interval from 61 s.
    if (now - repeat->second.Written < RepeatInterval) {
        ++repeat->second.Suppressed;
        return;
    }
    TLogFields fields = AFields;
    if (repeat->second.Suppressed > 0)
        fields.push_back({"suppressed", std::to_string(repeat->second.Suppressed)});
    repeat->second = {now, 0};
    Write(now, ALevel, AMessage, fields);
}

void TLogger::Write(Clock::time_point ANow, TLogLevel ALevel, std::string_view AMessage, const TLogFields& AFields)
{
    const std::string time = Timestamp(ANow);
    FWrite(FFormat == TLogFormat::Json ? JsonLine(time, ALevel, AMessage, AFields)
                                       : LogfmtLine(time, ALevel, AMessage, AFields));
}

// Requests may name ever new targets, so what is remembered must not grow with them: a repeat
// quiet for two intervals is forgotten, with any count it held. Once per interval is enough.
void TLogger::ForgetQuietRepeats(Clock::time_point ANow)
{
    if (ANow - FLastForget < RepeatInterval)
        return;
    FLastForget = ANow;
    // A forgotten key's suppressed count is never written.
    std::erase_if(FRepeats, [&](const auto& ARepeat) { return ANow - ARepeat.second.Written >= 2 * RepeatInterval; });
}

} // namespace Exporter
