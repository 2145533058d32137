#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ExporterTest {

// A program running in the background (no shell) with stdout and stderr in a log file;
// stopped with SIGTERM, and waited for, when the object goes.
class TChildProcess {
public:
    TChildProcess(const std::vector<std::string>& AArgv, const std::string& ALogFile,
                  const std::map<std::string, std::string>& AEnv = {});
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    // The program has ended; AExitCode receives its status then.
    bool Exited(int* AExitCode = nullptr);
    // SIGTERM and wait; returns the exit code.
    int Stop();
    std::string Log() const;

private:
    std::string FLogFile;
    pid_t FPid = -1;
    int FExitCode = -1;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
uint16_t FreeTcpPort();

// User plus system CPU time of a process so far, in seconds (fields 14 and 15 of its stat).
double ProcessCpuSeconds(pid_t APid);
// A field of /proc/PID/status in kB, such as "VmHWM"; -1 when missing.
long ProcessStatusKb(pid_t APid, const std::string& AField);

} // namespace ExporterTest
