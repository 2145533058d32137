/*
 * Turns termination signals into a normal event-loop quit through a pipe. The handler writes one
 * byte into a non-blocking pipe, and a QSocketNotifier on the read end calls
 * QCoreApplication::quit from the event loop, outside signal context. gSignalled marks the first
 * signal; a second one ends the process at once with _Exit.
 */
#include "ui/quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace Ui {

namespace {

// Read and write ends; they stay -1 when pipe2 fails.
int gSignalPipe[2] = {-1, -1};
volatile std::sig_atomic_t gSignalled = 0;

void OnSignal(int ASignal)
{
    // Only what is safe in a handler: a byte into the pipe, or the end at the second signal.
    if (gSignalled != 0)
        std::_Exit(128 + ASignal);
    gSignalled = 1;
    const char byte = 1;
    // The write end is non-blocking, so a full pipe cannot stall the handler; the result is
    // ignored.
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

} // namespace

void QuitOnTermination()
{
    // On failure no handler is installed and the default signal actions stay in force.
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(gSignalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace Ui
