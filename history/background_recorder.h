#pragma once

#include "history/history_store.h"
#include "history/recorder.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace History {

// The recording on a thread of its own: a measurement hands over each cycle's samples and
// goes on; opening the database, writing, rolling up and deleting never hold it up. Samples
// are written as they come (a process killed loses at most the cycle being written); the
// roll-up runs at the first measurement and hourly, an interface at a time, with the
// samples that came meanwhile written between.
class TBackgroundRecorder {
public:
    static constexpr int64_t RollUpEveryMs = 3'600'000;

    // What the recorder has to say, on its own thread: the German reason when writing stops
    // (once, until it works again), "" when it works again, and notes such as a damaged
    // database that was moved aside.
    using TStatusEvent = std::function<void(const std::string& AMessage, bool AFailure)>;

    TBackgroundRecorder(std::filesystem::path APath, THistoryStore::TRetention ARetention, TStatusEvent AOnStatus);
    // Writes what was handed over, then ends.
    ~TBackgroundRecorder();
    TBackgroundRecorder(const TBackgroundRecorder&) = delete;
    TBackgroundRecorder& operator=(const TBackgroundRecorder&) = delete;

    // A measurement of a device begins (or the interfaces were loaded again): the interfaces in
    // the order every Record gives them.
    void Begin(const std::string& AHost, uint16_t APort, std::vector<TPortSamples> APorts);
    void Record(std::vector<TPortSamples> APorts);
    void RecordAlarm(TRecordedAlarm AAlarm);
    // Returns once everything handed over so far is written or refused.
    void Flush();

private:
    struct TJob {
        bool Begin = false;
        std::string Host;
        uint16_t Port = 0;
        std::vector<TPortSamples> Ports;
        std::optional<TRecordedAlarm> Alarm;
    };

    void Run();
    // Opens the store where it is not open yet; false (and said) when it cannot be.
    bool Open();
    void Do(TJob& AJob);
    void Report(const std::string& AFailure);

    const std::filesystem::path FPath;
    const THistoryStore::TRetention FRetention;
    const TStatusEvent FOnStatus;

    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<TJob> FJobs;
    bool FBusy = false;
    bool FStop = false;

    // The thread's own.
    std::unique_ptr<THistoryStore> FStore;
    std::unique_ptr<TRecorder> FRecorder;
    TJob FDevice;                      // the measurement's Begin, to start its recorder again
    std::vector<int64_t> FToRollUp;    // interfaces whose roll-up is due
    int64_t FLastRollUp = 0;
    std::string FFailure;              // the last reason said, until writing works again

    std::thread FThread;   // last: starts once the rest stands
};

} // namespace History
