#pragma once

#include "history/minute_rollup.h"
#include "history/sample_block.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct sqlite3;

namespace History {

// An interface as recorded: known by its name (ifName, else ifDescr), so that a port the
// device renumbered keeps its past; its latest ifIndex and speed beside it.
struct TRecordedInterface {
    int64_t Id = 0;
    std::string Name;
    int32_t IfIndex = 0;
    uint64_t SpeedBps = 0;
};

// Samples to append: of which interface (its id), and the sample.
struct TNewSample {
    int64_t Interface = 0;
    TSample Sample;
};

// An alarm as recorded: when (Unix ms), of which device and interface (empty: the device), what.
struct TRecordedAlarm {
    int64_t TimeMs = 0;
    std::string Device;
    std::string Interface;
    std::string Text;

    bool operator==(const TRecordedAlarm&) const = default;
};

// The recording: one SQLite database per user. A device is known by its host (letter case
// ignored) and port, whatever the SNMP version it was measured with; its interfaces by their
// names. Samples are kept in blocks of up to a minute per interface (see EncodeBlock); the
// samples of successive appends extend the interface's latest block. Not synchronised: one
// object per thread; several processes share a file through SQLite's locks, waiting up to
// BusyTimeoutMs for each other.
class THistoryStore {
public:
    static constexpr int SchemaVersion = 3;
    static constexpr int BusyTimeoutMs = 5000;

    // Opens the database at APath, making it and its folder (mode 0700) where missing: the
    // file mode 0600, write-ahead log, the schema brought up to date. A file that is no
    // database, or a damaged one, is moved aside (Damaged() names where) and a new one made.
    // Throws std::runtime_error with a German message when none can be opened.
    explicit THistoryStore(const std::filesystem::path& APath);
    ~THistoryStore();
    // $XDG_DATA_HOME/Tarnwell/history.sqlite.
    static std::filesystem::path DefaultPath();
    // The recording at DefaultPath for reading it: none where nothing was ever recorded (reading
    // makes no file).
    static std::unique_ptr<THistoryStore> OpenRecorded();
    THistoryStore(const THistoryStore&) = delete;
    THistoryStore& operator=(const THistoryStore&) = delete;

    // Where a damaged file was moved to when this store was opened; empty otherwise.
    const std::filesystem::path& Damaged() const noexcept { return FDamaged; }

    // The device's id; made on first use unless AMake is false (then nullopt when unknown).
    std::optional<int64_t> Device(const std::string& AHost, uint16_t APort, bool AMake);
    // The interface's id by its name; made on first use; its ifIndex and speed are updated.
    int64_t Interface(int64_t ADevice, const std::string& AName, int32_t AIfIndex, uint64_t ASpeedBps);
    std::vector<TRecordedInterface> Interfaces(int64_t ADevice);

    // Appends the samples in one transaction, in any order.
    void Append(std::span<const TNewSample> ASamples);
    // The samples of an interface from AFromMs (inclusive) to AToMs (exclusive), in time order.
    std::vector<TSample> Samples(int64_t AInterface, int64_t AFromMs, int64_t AToMs);

    // How long what is recorded is kept: the samples themselves, and the 1-minute rows they
    // are rolled up into.
    struct TRetention {
        int64_t RawMs = 7 * 86'400'000LL;
        int64_t MinuteMs = 400 * 86'400'000LL;
    };
    // Samples this young are not rolled up yet: a late sample may still come for their minute.
    static constexpr int64_t RollUpLagMs = 120'000;
    // Rolls the whole minutes up that are old enough (a day of one interface per transaction),
    // then deletes the samples and rows past their retention: for all interfaces at once, or
    // step by step (an interface, then the minutes) by a caller that has other work between.
    void RollUp(int64_t ANowMs, const TRetention& ARetention);
    std::vector<int64_t> AllInterfaces();
    void RollUp(int64_t AInterface, int64_t ANowMs, const TRetention& ARetention);
    void PruneMinutes(int64_t ANowMs, const TRetention& ARetention);
    // The minutes of an interface that begin within [AFromMs, AToMs), in order: the rolled-up
    // rows, and for the time not rolled up yet, the same figures from the samples.
    std::vector<TMinute> Minutes(int64_t AInterface, int64_t AFromMs, int64_t AToMs);

    // The alarms, kept as long as the 1-minute rows (PruneMinutes).
    void AddAlarm(const TRecordedAlarm& AAlarm);
    // Those from AFromMs on, oldest first, at most ALimit of the newest.
    std::vector<TRecordedAlarm> Alarms(int64_t AFromMs, size_t ALimit);

private:
    // The file is no database, or a damaged one.
    struct EDamaged {};

    void Open(const std::filesystem::path& APath);
    int64_t UserVersion();
    void Migrate();
    void Execute(const char* ASql);
    // The interface's minutes before this are rolled up; nullopt: none yet.
    std::optional<int64_t> RolledUpTo(int64_t AInterface);

    sqlite3* FDb = nullptr;
    std::filesystem::path FDamaged;
    // Per interface the latest block this store wrote, which the next samples extend.
    struct TOpenBlock {
        int64_t StartMs = 0;
        int64_t EndMs = 0;
        std::string Data;
    };
    std::map<int64_t, TOpenBlock> FOpenBlocks;
};

} // namespace History
