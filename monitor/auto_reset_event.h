#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Snmp {

// An event that releases one wait and then resets itself; initially not signalled.
class TAutoResetEvent {
public:
    void Set();
    // True when the event was set within ATimeout (and is reset again).
    bool WaitFor(std::chrono::milliseconds ATimeout);

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FSignalled = false;
};

} // namespace Snmp
