#pragma once

#include "tests/support/loopback_socket.h"
#include "tests/support/process.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace TestSupport {

// Net-SNMP's agent program.
inline constexpr const char* SnmpdProgram = "/usr/sbin/snmpd";

// Starts snmpd in the foreground reading only AConfigs (files separated by commas), with its
// persistent state in APersistDir, logging to ALog and without MIB files; APrefix runs it
// through another command (`ip netns exec NAME`). Returns its process id.
pid_t StartSnmpd(const std::string& AConfigs, const std::string& APersistDir, const std::string& ALog,
                 const std::vector<std::string>& APrefix = {});

// A Net-SNMP snmpd in the foreground on 127.0.0.1 and a free port, from a configuration
// written into its own temporary folder. Communities: "public" (read), "private" (write).
// AExtraConfig is appended to the configuration (users, views, ...), with "@PORT@" replaced by
// the agent's port.
class TSnmpdAgent {
public:
    explicit TSnmpdAgent(const std::string& AExtraConfig = {});
    ~TSnmpdAgent();
    TSnmpdAgent(const TSnmpdAgent&) = delete;
    TSnmpdAgent& operator=(const TSnmpdAgent&) = delete;

    static constexpr const char* Host = "127.0.0.1";
    uint16_t Port() const { return FPort; }
    // "127.0.0.1:PORT", the address form of the Net-SNMP tools.
    std::string Target() const;
    // Sets the agent's interface counter cache (ifTable, which also serves the ifXTable's
    // counters) to ASeconds, until it restarts; 0 reads the counters at every request, for
    // tests of what a measurement does with every cycle. Net-SNMP's default is 3 s.
    void SetCounterCacheSeconds(int ASeconds) const;
    // Stops and starts the agent on the same port and with the same persistent state.
    void Restart();
    // The agent's log so far, for failure messages.
    std::string Log() const;
    // The agent's process, so that a test can stop it (SIGSTOP) and let it go on.
    pid_t Pid() const { return FPid; }

private:
    // Starts snmpd on FPort; false when it did not come up there (the port was taken).
    bool Start();
    void Stop();
    bool WaitUntilAnswering();

    TTempDir FDir;
    std::string FExtraConfig;
    std::string FLocation;   // sysLocation.0, unique, so that our own agent is recognised
    uint16_t FPort = 0;
    pid_t FPid = -1;
};

} // namespace TestSupport
