#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Exporter {

// Jobs run in the order they came on a fixed number of threads of their own, for work that
// must not hold the thread that hands it over.
class TWorkQueue {
public:
    explicit TWorkQueue(int32_t AThreads);
    // Jobs not yet started are dropped; those running finish first.
    ~TWorkQueue();
    TWorkQueue(const TWorkQueue&) = delete;
    TWorkQueue& operator=(const TWorkQueue&) = delete;

    void Post(std::function<void()> AJob);
    // Returns once no job waits or runs.
    void Drain();

private:
    void Run();

    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<std::function<void()>> FJobs;
    bool FStopping = false;
    size_t FRunning = 0;
    std::vector<std::thread> FThreads;
};

} // namespace Exporter
