#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace TestSupport {

struct TProcessResult {
    int ExitCode = -1;
    std::string Stdout;
    std::string Stderr;
};

// Runs a program (no shell) to its end and collects its output.
TProcessResult RunProcess(const std::vector<std::string>& AArgv, const std::map<std::string, std::string>& AEnv = {});

// A program running beside the test (no shell). Its standard output and error go as one
// stream into a pipe that the test reads, or into a log file, so that a server that writes
// much never blocks on a full pipe. A program still running when the object goes is asked to
// end (SIGTERM) and waited for; after ten seconds it is killed.
class TChildProcess {
public:
    // The output in a pipe: WaitForOutput and Output.
    explicit TChildProcess(const std::vector<std::string>& AArgv);
    // The output appended to ALogFile: Log.
    TChildProcess(const std::vector<std::string>& AArgv, const std::string& ALogFile);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    // Reads until the output holds ANeedle; false when the output ended or ATimeout passed.
    bool WaitForOutput(const std::string& ANeedle, std::chrono::milliseconds ATimeout);
    const std::string& Output() const { return FOutput; }
    std::string Log() const;
    void Signal(int ASignal) const;
    // The exit code (128 + the signal when one ended it), or nothing while it still runs after
    // ATimeout; once it ended, Output holds everything it wrote.
    std::optional<int> Wait(std::chrono::milliseconds ATimeout);

private:
    pid_t FPid = -1;
    int FOut = -1;   // the pipe's read end; -1 with a log file
    std::string FLogFile;
    std::string FOutput;
    std::optional<int> FExitCode;
};

// A fresh temporary folder, removed with everything in it when the object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& AName) const { return FPath + "/" + AName; }

private:
    std::string FPath;
};

void WriteTextFile(const std::string& APath, const std::string& AText);
// The permission bits of a file (following links); raises when it cannot be read.
mode_t FileMode(const std::string& APath);
std::string ReadTextFile(const std::string& APath);
// User plus system CPU time of a process so far, in seconds (fields 14 and 15 of its stat).
double ProcessCpuSeconds(pid_t APid);
// The same time to the nanosecond, as the scheduler counts it (its schedstat): stat counts in
// clock ticks of 10 ms.
double ProcessRunSeconds(pid_t APid);
// A numeric field of a process's status, such as "VmHWM" (kB) or "Threads"; -1 when missing.
long ProcessStatusNumber(pid_t APid, const std::string& AField);

} // namespace TestSupport
