/*
 * Starts programs with fork and execvp, sending their output into pipes or a log file. RunProcess
 * drains both pipes with poll until both reach end of file and only then reaps the child, so a
 * child that writes much never blocks on a full pipe. TChildProcess keeps a child running:
 * WaitForOutput reads on demand into FOutput, Wait reaps with WNOHANG and then drains the pipe,
 * and the destructor ends a child that Wait has not reaped. The remaining functions read files and
 * /proc entries.
 */
#include "tests/support/process.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace TestSupport {

namespace {

// Starts the program with its standard output and error on the write ends AOut and AErr,
// whose read ends AClose the child closes.
pid_t Spawn(const std::vector<std::string>& AArgv, const std::map<std::string, std::string>& AEnv, int AOut,
            int AErr, std::initializer_list<int> AClose)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // In the child, dup2 puts the write ends on descriptors 1 and 2. dup2 does not copy
    // FD_CLOEXEC, so output survives exec even when the pipe was made with O_CLOEXEC.
    if (pid == 0) {
        ::dup2(AOut, 1);
        ::dup2(AErr, 2);
        for (const int fd : AClose)
            ::close(fd);
        for (const auto& [name, value] : AEnv)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& arg : AArgv)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

int ExitCodeOf(int AStatus)
{
    // A normal exit gives its status; a signal gives 128 plus its number, so SIGTERM (15) gives
    // 143.
    return WIFEXITED(AStatus) ? WEXITSTATUS(AStatus) : 128 + WTERMSIG(AStatus);
}

} // namespace

TProcessResult RunProcess(const std::vector<std::string>& AArgv, const std::map<std::string, std::string>& AEnv)
{
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = Spawn(AArgv, AEnv, out[1], err[1], {out[0], err[0]});
    ::close(out[1]);
    ::close(err[1]);
    TProcessResult result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.Stdout, &result.Stderr};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        // A timeout of -1 blocks until data or hang-up. EINTR is retried, and any other error
        // stops the reading and goes on to reap the child.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // Finished pipes are marked -1, which poll ignores. A hang-up shows in revents, and
            // the read that follows returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof(buffer));
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.ExitCode = ExitCodeOf(status);
    return result;
}

// One pipe takes both stdout and stderr, so the two arrive interleaved in FOutput. O_CLOEXEC keeps
// the read end out of programs started later.
TChildProcess::TChildProcess(const std::vector<std::string>& AArgv)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    FPid = Spawn(AArgv, {}, out[1], out[1], {out[0]});
    ::close(out[1]);
    FOut = out[0];
}

TChildProcess::TChildProcess(const std::vector<std::string>& AArgv, const std::string& ALogFile) : FLogFile(ALogFile)
{
    // The file is opened for appending with mode 0600. The parent closes its copy after the spawn,
    // and FOut stays -1.
    const int log = ::open(ALogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0)
        throw std::runtime_error("cannot open " + ALogFile);
    FPid = Spawn(AArgv, {}, log, log, {});
    ::close(log);
}

TChildProcess::~TChildProcess()
{
    // FExitCode is set only once Wait has reaped the child, so a child that has been reaped is
    // never signalled.
    if (!FExitCode) {
        ::kill(FPid, SIGCONT);   // a stopped program cannot act on SIGTERM
        ::kill(FPid, SIGTERM);
        // If the child has not ended after ten seconds, SIGKILL is sent and a blocking waitpid
        // reaps the child.
        if (!Wait(std::chrono::seconds(10))) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    if (FOut >= 0)
        ::close(FOut);
}

bool TChildProcess::WaitForOutput(const std::string& ANeedle, std::chrono::milliseconds ATimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + ATimeout;
    char buffer[4096];
    // The needle is searched in everything read so far, across calls, so text read by an earlier
    // call also counts.
    while (FOutput.find(ANeedle) == std::string::npos) {
        // The remaining time is worked out again on each pass, so all the polls together stay
        // within ATimeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{FOut, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return false;
        const ssize_t got = ::read(FOut, buffer, sizeof(buffer));
        // Both end of file (0) and a read error end the wait with false.
        if (got <= 0)
            return false;
        FOutput.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

std::string TChildProcess::Log() const
{
    return ReadTextFile(FLogFile);
}

void TChildProcess::Signal(int ASignal) const
{
    ::kill(FPid, ASignal);
}

std::optional<int> TChildProcess::Wait(std::chrono::milliseconds ATimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + ATimeout;
    while (!FExitCode) {
        int status = 0;
        // WNOHANG checks without blocking; the loop sleeps 10 ms between checks until the
        // deadline. A later call returns the stored code at once.
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FExitCode = ExitCodeOf(status);
            // What it wrote before it ended is still in the pipe.
            while (FOut >= 0 && WaitForOutput(std::string(1, '\0'), std::chrono::milliseconds(100))) {
            }
        }
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return FExitCode;
}

TTempDir::TTempDir()
{
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is passed as a writable
    // buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwell-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TTempDir::~TTempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when the removal fails.
    std::filesystem::remove_all(FPath, ignored);
}

void WriteTextFile(const std::string& APath, const std::string& AText)
{
    std::ofstream file(APath, std::ios::binary | std::ios::trunc);
    file << AText;
    // A single check after writing catches both a failed open and a failed write.
    if (!file)
        throw std::runtime_error("cannot write " + APath);
}

mode_t FileMode(const std::string& APath)
{
    struct stat info {};
    if (::stat(APath.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + APath);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    return info.st_mode & 07777;
}

std::string ReadTextFile(const std::string& APath)
{
    std::ifstream file(APath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

double ProcessCpuSeconds(pid_t APid)
{
    const std::string text = TestSupport::ReadTextFile("/proc/" + std::to_string(APid) + "/stat");
    // The command name in parentheses may itself contain spaces or ')', so the fields are found
    // after the last ')'. The +2 skips ") ".
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        throw std::runtime_error("no stat of process " + std::to_string(APid));
    // Fields after the command name, starting with field 3 (the state).
    std::istringstream fields(text.substr(close + 2));
    std::string value;
    double ticks = 0;
    // Only fields 14 (user) and 15 (system) are summed, in clock ticks. For example, 250 + 50
    // ticks at 100 ticks per second gives 3.0 s.
    for (int field = 3; field <= 15 && fields >> value; ++field) {
        if (field >= 14)
            ticks += std::stod(value);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double ProcessRunSeconds(pid_t APid)
{
    // The first number in schedstat is the time spent on a CPU, in nanoseconds.
    std::istringstream fields(TestSupport::ReadTextFile("/proc/" + std::to_string(APid) + "/schedstat"));
    double nanoseconds = -1;
    if (!(fields >> nanoseconds))
        throw std::runtime_error("no schedstat of process " + std::to_string(APid));
    return nanoseconds * 1e-9;
}

long ProcessStatusNumber(pid_t APid, const std::string& AField)
{
    std::ifstream file("/proc/" + std::to_string(APid) + "/status");
    for (std::string line; std::getline(file, line);) {
        // Matching the name with its colon keeps "Threads" from matching a longer field name.
        // std::stol skips the spaces after the colon and stops before the trailing " kB".
        if (line.starts_with(AField + ":"))
            return std::stol(line.substr(AField.size() + 1));
    }
    return -1;
}

} // namespace TestSupport
