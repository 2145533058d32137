/*
 * Starts a Net-SNMP snmpd child process for tests and keeps it answering on a loopback UDP port.
 * StartSnmpd forks and execs the agent with a comma-separated config list. TSnmpdAgent writes a
 * config into its temporary folder, picks a port and starts the agent. It then sends a hand-built
 * request until the reply carries the agent's unique sysLocation, and tries another port up to
 * five times. Stop sends SIGTERM and reaps the child. Restart keeps the port, config and
 * persistent folder, the destructor stops whatever still runs, and SetCounterCacheSeconds reaches
 * the running agent through the snmpset tool.
 */
#include "tests/support/snmpd_agent.h"

#include "tests/support/loopback_socket.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace TestSupport {

pid_t StartSnmpd(const std::string& AConfigs, const std::string& APersistDir, const std::string& ALog,
                 const std::vector<std::string>& APrefix)
{
    std::vector<std::string> args = APrefix;
    args.insert(args.end(), {SnmpdProgram, "-f", "-C", "-c", AConfigs, "-Lf", ALog});
    // The char pointers point into args, which stays alive in the child until execvp replaces the
    // process; the array ends with the null that execvp requires.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // The environment is changed only in the child, so the test process keeps its own; _exit(127)
    // after a failed exec leaves the parent's destructors and atexit handlers unrun, and
    // WaitUntilAnswering then sees the child exit.
    if (pid == 0) {
        ::setenv("SNMP_PERSISTENT_DIR", APersistDir.c_str(), 1);
        ::setenv("MIBS", "", 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

TSnmpdAgent::TSnmpdAgent(const std::string& AExtraConfig) : FExtraConfig(AExtraConfig)
{
    if (!std::filesystem::exists(SnmpdProgram))
        throw std::runtime_error("snmpd is not installed (scripts/install-deps.sh installs it)");
    std::filesystem::create_directory(FDir.File("persist"));
    // A port that was free a moment ago may be taken by a test running in parallel: then
    // snmpd cannot bind it, and another port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        FPort = FreeUdpPort();
        // Pid and port make the text unique, e.g. pid 4242 and port 16161 give "Testlabor
        // 4242-16161", so a reply from any other agent on that port fails the check in
        // WaitUntilAnswering.
        FLocation = "Testlabor " + std::to_string(::getpid()) + "-" + std::to_string(FPort);
        // regex_replace substitutes every "@PORT@" in the extra configuration, so users or views
        // can name the agent's own port.
        WriteTextFile(FDir.File("snmpd.conf"),
                      "agentAddress udp:127.0.0.1:" + std::to_string(FPort) +
                          "\n"
                          "rocommunity public 127.0.0.1\n"
                          "rwcommunity private 127.0.0.1\n"
                          "sysName tarnwell-test\n"
                          "sysLocation " + FLocation + "\n"
                          "sysContact admin@example.org\n" +
                          std::regex_replace(FExtraConfig, std::regex("@PORT@"), std::to_string(FPort)));
        if (Start())
            return;
    }
    // Reached only after five ports failed; the log of the last attempt is attached.
    throw std::runtime_error("snmpd did not start:\n" + Log());
}

TSnmpdAgent::~TSnmpdAgent()
{
    Stop();
}

void TSnmpdAgent::SetCounterCacheSeconds(int ASeconds) const
{
    const TProcessResult set = RunProcess({"snmpset", "-v2c", "-c", "private", Target(),
                                           "1.3.6.1.4.1.8072.1.5.3.1.2.1.3.6.1.2.1.2.2", "i",
                                           std::to_string(ASeconds)},
                                          {{"MIBS", ""}});
    if (set.ExitCode != 0)
        throw std::runtime_error("snmpset nsCacheTimeout failed: " + set.Stderr);
}

std::string TSnmpdAgent::Target() const
{
    return std::string(Host) + ":" + std::to_string(FPort);
}

std::string TSnmpdAgent::Log() const
{
    return ReadTextFile(FDir.File("snmpd.log"));
}

bool TSnmpdAgent::Start()
{
    const std::string conf = FDir.File("snmpd.conf");
    const std::string log = FDir.File("snmpd.log");
    const std::string persist = FDir.File("persist");
    // What the agent saved when it stopped (engine boots, users) is read back, as a device does
    // after a restart; -C keeps snmpd from reading it by itself.
    std::string configs = conf;
    // On the first start this file does not exist and only the written config is read; once a
    // stopped agent has saved its state there, a restart reads it as a second config file.
    if (std::filesystem::exists(persist + "/snmpd.conf"))
        configs += "," + persist + "/snmpd.conf";
    FPid = StartSnmpd(configs, persist, log);
    if (WaitUntilAnswering())
        return true;
    // Harmless when WaitUntilAnswering already reaped an exited child, because that set FPid to
    // -1.
    Stop();
    return false;
}

void TSnmpdAgent::Stop()
{
    // The guard lets Stop run twice, e.g. from Restart's failure path and then the destructor,
    // without signalling or waiting on a reaped pid.
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGTERM);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
}

void TSnmpdAgent::Restart()
{
    Stop();
    if (!Start())
        throw std::runtime_error("snmpd did not start again:\n" + Log());
}

bool TSnmpdAgent::WaitUntilAnswering()
{
    // A v2c Get of sysLocation.0 with request id 1, built by hand so that the fixture does not
    // depend on the engine under test; only an answer carrying our location counts.
    static const uint8_t probe[] = {0x30, 0x26, 0x02, 0x01, 0x01, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c',
                                    0xA0, 0x19, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                                    0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01,
                                    0x01, 0x06, 0x00, 0x05, 0x00};
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in agent{};
    agent.sin_family = AF_INET;
    agent.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    agent.sin_port = htons(FPort);
    ::connect(fd, reinterpret_cast<sockaddr*>(&agent), sizeof(agent));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        ::send(fd, probe, sizeof(probe), 0);
        pollfd entry{fd, POLLIN, 0};
        // The 50 ms wait means the probe is resent about every 50 ms until the ten-second
        // deadline, covering requests sent before snmpd had bound the port.
        if (::poll(&entry, 1, 50) > 0) {
            char buffer[2048];
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            // The location is searched for in the raw reply bytes, with no BER decoding.
            answered = got > 0 && std::string_view(buffer, static_cast<size_t>(got)).find(FLocation) != std::string_view::npos;
        }
        int status = 0;
        // When snmpd has already exited, for example because it could not bind the port, the loop
        // ends at once and returns false; clearing FPid keeps Stop from waiting on a reaped pid.
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            break;
        }
    }
    ::close(fd);
    return answered;
}

} // namespace TestSupport
