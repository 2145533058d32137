#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ExporterTest {

// A server program running beside the test (no shell), its standard output and error going
// to a log file so that it never blocks on a full pipe; stopped with SIGTERM, and waited for,
// when the object goes.
class TChildProcess {
public:
    TChildProcess(const std::vector<std::string>& AArgv, const std::string& ALogFile);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    // The program has ended.
    bool Exited();
    std::string Log() const;

private:
    void Stop();

    std::string FLogFile;
    pid_t FPid = -1;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
uint16_t FreeTcpPort();

// A field of /proc/PID/status in kB, such as "VmHWM"; -1 when missing.
long ProcessStatusKb(pid_t APid, const std::string& AField);

} // namespace ExporterTest
