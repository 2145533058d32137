#pragma once

#include "monitor/poll_thread.h"

#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Cli {

// The command-line tool's main loop: runs callables posted from other threads on its own
// thread until Quit or SIGINT/SIGTERM. The two signals are blocked from construction on, so
// threads started later never take them; they arrive through a signalfd instead.
class TEventLoop {
public:
    TEventLoop();
    ~TEventLoop();
    TEventLoop(const TEventLoop&) = delete;
    TEventLoop& operator=(const TEventLoop&) = delete;

    // Posts to this loop; callable from any thread while the loop exists.
    Snmp::TDispatcher Dispatcher();
    // Ends Run after the current callable; on the loop's thread.
    void Quit() { FQuit = true; }
    // True when a signal ended it.
    bool Run();
    // After Run ended by a signal: a further SIGINT or SIGTERM ends the process at once with
    // status 130, also while this thread waits for work that is winding up. Signals within
    // GracePeriod of the call count as the first one (`timeout` signals the process and then
    // its process group).
    void ExitOnNextSignal();
    static constexpr std::chrono::milliseconds GracePeriod{200};

private:
    void RunPosts();
    void Release();

    sigset_t FSignals{};
    sigset_t FOldMask{};
    int FSignalFd = -1;
    int FEventFd = -1;
    int FStopFd = -1;
    std::thread FWatcher;
    std::mutex FLock;
    std::deque<std::function<void()>> FPosts;
    bool FQuit = false;
};

} // namespace Cli
