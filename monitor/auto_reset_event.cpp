/*
 * A flag under a mutex with a condition variable; WaitFor clears the flag whether Set woke it or
 * it timed out.
 */
#include "monitor/auto_reset_event.h"

namespace Snmp {

void TAutoResetEvent::Set()
{
    {
        const std::lock_guard lock(FLock);
        FSignalled = true;
    }
    FChanged.notify_one();
}

bool TAutoResetEvent::WaitFor(std::chrono::milliseconds ATimeout)
{
    std::unique_lock lock(FLock);
    const bool signalled = FChanged.wait_for(lock, ATimeout, [this] { return FSignalled; });
    FSignalled = false;
    return signalled;
}

} // namespace Snmp
