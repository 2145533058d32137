/*
 * Runs a server program without a shell, sends its standard output and error to one append-mode
 * log, and reaps it when the object is destroyed. Exited polls without blocking and Stop sends
 * SIGCONT then SIGTERM and then waits. Both set FPid to -1 once the child is reaped, so it is
 * never waited for twice. The free functions pick a loopback TCP port and read kB fields from
 * /proc.
 */
#include "tests/exporter/child_process.h"

#include "tests/support/process.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ExporterTest {

TChildProcess::TChildProcess(const std::vector<std::string>& AArgv, const std::string& ALogFile) : FLogFile(ALogFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 must be opened on the log before dup2 copies it to 2, so that both streams
    // share one file; O_APPEND keeps earlier content.
    posix_spawn_file_actions_addopen(&actions, 1, ALogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& arg : AArgv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // posix_spawnp looks argv[0] up in PATH and returns an error number instead of setting errno,
    // so rc goes to strerror.
    const int rc = ::posix_spawnp(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + AArgv.front() + ": " + std::strerror(rc));
}

TChildProcess::~TChildProcess()
{
    Stop();
}

bool TChildProcess::Exited()
{
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running, and FPid stays set.
    if (FPid > 0 && ::waitpid(FPid, &status, WNOHANG) == FPid)
        FPid = -1;
    return FPid <= 0;
}

void TChildProcess::Stop()
{
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGCONT);   // a stopped program cannot act on SIGTERM
    ::kill(FPid, SIGTERM);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
}

std::string TChildProcess::Log() const
{
    return TestSupport::ReadTextFile(FLogFile);
}

uint16_t FreeTcpPort()
{
    // The zeroed address leaves the port at 0, so bind picks a free one and getsockname reads it
    // back. The socket is closed before returning, so another process can take the port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free TCP port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

long ProcessStatusKb(pid_t APid, const std::string& AField)
{
    std::ifstream file("/proc/" + std::to_string(APid) + "/status");
    for (std::string line; std::getline(file, line);) {
        // A line such as "VmHWM:    1234 kB" matches "VmHWM:". std::stol skips the leading blanks
        // and stops at " kB", giving 1234.
        if (line.starts_with(AField + ":"))
            return std::stol(line.substr(AField.size() + 1));
    }
    return -1;
}

} // namespace ExporterTest
