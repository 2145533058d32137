/*
 * Runs posted jobs on a fixed pool of threads started by the constructor. Post appends a job under
 * FLock and wakes one worker. A worker takes the front job, counts it in FRunning while it runs
 * unlocked, and signals FIdle once nothing waits or runs, which is what Drain waits for. The
 * destructor sets FStopping, drops the waiting jobs and joins every thread.
 */
#include "exporter/work_queue.h"

namespace Exporter {

TWorkQueue::TWorkQueue(int32_t AThreads)
{
    for (int32_t i = 0; i < AThreads; ++i)
        FThreads.emplace_back([this] { Run(); });
}

TWorkQueue::~TWorkQueue()
{
    {
        const std::lock_guard guard(FLock);
        FStopping = true;
        FJobs.clear();
    }
    FWake.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

void TWorkQueue::Post(std::function<void()> AJob)
{
    {
        const std::lock_guard guard(FLock);
        FJobs.push_back(std::move(AJob));
    }
    FWake.notify_one();
}

void TWorkQueue::Run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(FLock);
            FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
            if (FStopping)
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            ++FRunning;
        }
        job();
        const std::lock_guard guard(FLock);
        if (--FRunning == 0 && FJobs.empty())
            FIdle.notify_all();
    }
}

void TWorkQueue::Drain()
{
    std::unique_lock lock(FLock);
    FIdle.wait(lock, [this] { return FJobs.empty() && FRunning == 0; });
}

} // namespace Exporter
