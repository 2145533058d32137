#include "tests/support/snmpd_agent.h"

#include "tests/support/loopback_socket.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace TestSupport {

namespace {
constexpr const char* kSnmpd = "/usr/sbin/snmpd";
}

TSnmpdAgent::TSnmpdAgent(const std::string& AExtraConfig)
{
    if (!std::filesystem::exists(kSnmpd))
        throw std::runtime_error("snmpd is not installed (scripts/install-deps.sh installs it)");
    FPort = FreeUdpPort();
    std::filesystem::create_directory(FDir.File("persist"));
    WriteTextFile(FDir.File("snmpd.conf"),
                  "agentAddress udp:127.0.0.1:" + std::to_string(FPort) +
                      "\n"
                      "rocommunity public 127.0.0.1\n"
                      "rwcommunity private 127.0.0.1\n"
                      "sysName tarnwell-test\n"
                      "sysLocation Testlabor\n"
                      "sysContact admin@example.org\n" +
                      AExtraConfig);
    Start();
}

TSnmpdAgent::~TSnmpdAgent()
{
    Stop();
}

std::string TSnmpdAgent::Target() const
{
    return std::string(Host) + ":" + std::to_string(FPort);
}

std::string TSnmpdAgent::Log() const
{
    return ReadTextFile(FDir.File("snmpd.log"));
}

void TSnmpdAgent::Start()
{
    const std::string conf = FDir.File("snmpd.conf");
    const std::string log = FDir.File("snmpd.log");
    const std::string persist = FDir.File("persist");
    FPid = ::fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    if (FPid == 0) {
        ::setenv("SNMP_PERSISTENT_DIR", persist.c_str(), 1);
        ::setenv("MIBS", "", 1);
        ::execl(kSnmpd, kSnmpd, "-f", "-C", "-c", conf.c_str(), "-Lf", log.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    WaitUntilAnswering();
}

void TSnmpdAgent::Stop()
{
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
    Start();
}

void TSnmpdAgent::WaitUntilAnswering()
{
    // A v2c Get of sysName.0 with request id 1, built by hand so that the fixture does not
    // depend on the engine under test.
    static const uint8_t probe[] = {0x30, 0x26, 0x02, 0x01, 0x01, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c',
                                    0xA0, 0x19, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                                    0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01,
                                    0x01, 0x05, 0x00, 0x05, 0x00};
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
        if (::poll(&entry, 1, 50) > 0) {
            uint8_t buffer[2048];
            answered = ::recv(fd, buffer, sizeof(buffer), 0) > 0;
        }
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            break;
        }
    }
    ::close(fd);
    if (!answered)
        throw std::runtime_error("snmpd did not start:\n" + Log());
}

} // namespace TestSupport
