#pragma once

#include "util/named_values.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Exporter {

enum class TLogLevel : uint8_t { Debug, Info, Warn, Error };
enum class TLogFormat : uint8_t { Logfmt, Json };

// The names of --log.level, also the level field of each line, and of --log.format.
inline constexpr auto LogLevels = Util::NamedValues<TLogLevel>(
    {{"debug", TLogLevel::Debug}, {"info", TLogLevel::Info}, {"warn", TLogLevel::Warn}, {"error", TLogLevel::Error}});
inline constexpr auto LogFormats = Util::NamedValues<TLogFormat>({{"logfmt", TLogFormat::Logfmt}, {"json", TLogFormat::Json}});

struct TLogField {
    std::string Key;   // letters, digits and '_' only: keys are written as they are
    std::string Value;
};
using TLogFields = std::vector<TLogField>;

// The exporter's log: one line per event, as logfmt
//   ts=2026-12-13T10:00:00.123Z level=warn msg="Gerät antwortet nicht" target=10.20.0.1:161
// or as one JSON object per line with the same keys in the same order. Safe to use from every
// thread; each line reaches the output in one write, so lines never mix.
class TLogger {
public:
    using TWrite = std::function<void(const std::string& ALine)>;   // the line ends in '\n'
    using TClock = std::function<std::chrono::system_clock::time_point()>;

    // Writes to standard error with the time of the system clock.
    TLogger(TLogLevel AMinLevel, TLogFormat AFormat);
    TLogger(TLogLevel AMinLevel, TLogFormat AFormat, TWrite AWrite, TClock AClock);

    // Lines below the level the logger was made with are dropped.
    void Log(TLogLevel ALevel, std::string_view AMessage, const TLogFields& AFields = {});
    // As Log, for events that repeat with every scrape: a line with the same level, message and
    // values of the fields ALimitBy names goes out at most once per RepeatInterval. The next one
    // that goes out says how many were held back in between (suppressed=N).
    void LogLimited(TLogLevel ALevel, std::string_view AMessage, const TLogFields& AFields,
                    const std::vector<std::string_view>& ALimitBy);

    static constexpr std::chrono::seconds RepeatInterval{60};

private:
    struct TRepeat {
        std::chrono::system_clock::time_point Written;
        uint64_t Suppressed = 0;
    };

    void Write(std::chrono::system_clock::time_point ANow, TLogLevel ALevel, std::string_view AMessage,
               const TLogFields& AFields);
    void ForgetQuietRepeats(std::chrono::system_clock::time_point ANow);

    const TLogLevel FMinLevel;
    const TLogFormat FFormat;
    const TWrite FWrite;
    const TClock FClock;
    std::mutex FLock;   // over the repeats and the writing, so lines keep their order
    std::map<std::string, TRepeat> FRepeats;   // by level, message and the values limited by
    std::chrono::system_clock::time_point FLastForget;
};

} // namespace Exporter
