#pragma once

#include "monitor/poll_thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace MonitorTest {

// Plays the UI thread's queue for a poll thread: posts are kept until the test runs them.
class TPostBox {
public:
    Snmp::TDispatcher Dispatcher()
    {
        return [this](std::function<void()> APost) {
            {
                const std::lock_guard lock(FLock);
                FPosts.push_back(std::move(APost));
            }
            FChanged.notify_all();
        };
    }

    // True when at least ACount posts are pending within ATimeout.
    bool WaitPending(size_t ACount, std::chrono::milliseconds ATimeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, ATimeout, [&] { return FPosts.size() >= ACount; });
    }

    size_t Pending()
    {
        const std::lock_guard lock(FLock);
        return FPosts.size();
    }

    // Runs what is pending on the calling thread; returns how many posts ran.
    size_t RunPending()
    {
        std::deque<std::function<void()>> posts;
        {
            const std::lock_guard lock(FLock);
            posts.swap(FPosts);
        }
        for (const auto& post : posts)
            post();
        return posts.size();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::function<void()>> FPosts;
};

} // namespace MonitorTest
