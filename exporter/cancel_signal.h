#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace Exporter {

// Set once, from any thread, when the work for an answer may stop because its client has gone.
// That work may look at the flag, or ask to be told at once.
class TCancelSignal {
public:
    void Cancel();
    bool Cancelled() const noexcept { return FFlag.load(); }
    const std::atomic<bool>& Flag() const noexcept { return FFlag; }
    // ATold runs once when the signal is set, at once when it is set already. A later call
    // replaces it; an empty one drops it. It runs under the signal's lock: once this returns,
    // the one replaced neither runs nor will run.
    void OnCancel(std::function<void()> ATold);

private:
    std::mutex FLock;
    std::atomic<bool> FFlag{false};
    std::function<void()> FTold;   // guarded by FLock
};

} // namespace Exporter
