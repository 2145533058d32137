/*
 * SIGINT and SIGTERM are blocked and read from a signalfd. Posts from other threads are queued
 * under a mutex and announced through an eventfd. A separate stop eventfd ends the optional
 * watcher thread. The loop must be constructed before other threads start so that they inherit the
 * blocked mask; Release closes everything and restores the earlier mask.
 */
#include "cli/event_loop.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace Cli {

TEventLoop::TEventLoop()
{
    sigemptyset(&FSignals);
    sigaddset(&FSignals, SIGINT);
    sigaddset(&FSignals, SIGTERM);
    // This blocks the signals only for the calling thread; threads created afterwards inherit the
    // mask.
    pthread_sigmask(SIG_BLOCK, &FSignals, &FOldMask);
    FSignalFd = ::signalfd(-1, &FSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    FEventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    FStopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FSignalFd < 0 || FEventFd < 0 || FStopFd < 0) {
        // Release can handle partly opened descriptors because it checks each one against -1
        // before closing it.
        Release();
        throw std::runtime_error("Die Ereignisschleife kann nicht angelegt werden");
    }
}

TEventLoop::~TEventLoop()
{
    Release();
}

void TEventLoop::Release()
{
    if (FWatcher.joinable()) {
        const uint64_t one = 1;
        // The write to the stop eventfd wakes the watcher's poll so that it returns and join does
        // not hang.
        [[maybe_unused]] const ssize_t written = ::write(FStopFd, &one, sizeof(one));
        FWatcher.join();
    }
    // Signals that came while the work was wound up were answered already; unblocking them
    // now would end the process with the default action.
    if (FSignalFd >= 0) {
        signalfd_siginfo info{};
        // Reads one siginfo per pending signal until the nonblocking descriptor has no more.
        while (::read(FSignalFd, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
        }
        ::close(FSignalFd);
    }
    if (FEventFd >= 0)
        ::close(FEventFd);
    if (FStopFd >= 0)
        ::close(FStopFd);
    pthread_sigmask(SIG_SETMASK, &FOldMask, nullptr);
}

Snmp::TDispatcher TEventLoop::Dispatcher()
{
    // The callable captures this, so it must not be called after the loop is destroyed.
    return [this](std::function<void()> APost) {
        {
            const std::lock_guard lock(FLock);
            FPosts.push_back(std::move(APost));
        }
        const uint64_t one = 1;
        // The eventfd counter accumulates, so several posts between two wakeups lead to one read
        // and one RunPosts call that runs them all.
        [[maybe_unused]] const ssize_t written = ::write(FEventFd, &one, sizeof(one));
    };
}

bool TEventLoop::Run()
{
    while (!FQuit) {
        pollfd fds[2] = {{FEventFd, POLLIN, 0}, {FSignalFd, POLLIN, 0}};
        // Waits with no timeout; EINTR restarts the wait.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("Warten auf Ereignisse fehlgeschlagen");
        }
        // Signals are checked before posts, so a signal that arrives together with work ends Run
        // without running the queued callables.
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info{};
            // A short or failed read leaves the loop running.
            if (::read(FSignalFd, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info)))
                return true;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(FEventFd, &count, sizeof(count));
            RunPosts();
        }
    }
    return false;
}

void TEventLoop::ExitOnNextSignal()
{
    // first is taken here, so the grace period counts from this call and not from the first
    // signal.
    const auto first = std::chrono::steady_clock::now();
    FWatcher = std::thread([this, first] {
        for (;;) {
            pollfd fds[2] = {{FSignalFd, POLLIN, 0}, {FStopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents & POLLIN)
                return;
            signalfd_siginfo info{};
            if (::read(FSignalFd, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info)) &&
                std::chrono::steady_clock::now() - first >= GracePeriod)
                ::_exit(130);
        }
    });
}

void TEventLoop::RunPosts()
{
    // The queue is swapped out under the lock and run outside it, so a callable can post again
    // without deadlocking; those new posts run on the next wakeup.
    std::deque<std::function<void()>> posts;
    {
        const std::lock_guard lock(FLock);
        posts.swap(FPosts);
    }
    for (const auto& post : posts) {
        // After Quit, the rest of the batch already taken is dropped, not put back.
        if (FQuit)
            return;
        post();
    }
}

} // namespace Cli
