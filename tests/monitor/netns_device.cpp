/*
 * Builds a throwaway network namespace with many interfaces and its own Net-SNMP agent, plus a
 * second namespace as the far end of a traffic link, and drives UDP traffic across it. The
 * constructor first deletes namespaces left by dead processes, then Build creates both namespaces
 * through ip batch files, and StartAgent writes snmpd.conf, starts snmpd inside and polls until it
 * answers; a failure tears everything down through Remove, which the destructor also calls.
 * TNetnsTraffic runs a receiver thread in the peer namespace and, once that has bound its socket,
 * a sender thread in the device namespace, sharing a stop flag and counters.
 */
#include "tests/monitor/netns_device.h"

#include "tests/support/snmpd_agent.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sched.h>
#include <sstream>
#include <sys/socket.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace MonitorTest {

namespace {

// NamespaceName puts the process id right after this prefix, and RemoveStaleNamespaces parses it
// back.
constexpr const char* kPrefix = "tarnwell-";

void Check(const TestSupport::TProcessResult& AResult, const std::string& AWhat)
{
    if (AResult.ExitCode != 0)
        throw std::runtime_error(AWhat + " failed: " + AResult.Stderr);
}

// A UDP socket, and in APeer the peer's address on the traffic port.
int PeerSocket(sockaddr_in& APeer)
{
    // Port 9999 on PeerAddress is both where the receiver binds and where the sender aims.
    APeer = {};
    APeer.sin_family = AF_INET;
    APeer.sin_port = htons(9999);
    inet_pton(AF_INET, TNetnsDevice::PeerAddress, &APeer.sin_addr);
    return ::socket(AF_INET, SOCK_DGRAM, 0);
}

} // namespace

void Ip(const std::vector<std::string>& AArgs)
{
    std::vector<std::string> argv = {"ip"};
    argv.insert(argv.end(), AArgs.begin(), AArgs.end());
    // The command line, kept only for the error message.
    std::string what;
    for (const std::string& arg : argv)
        what += arg + " ";
    Check(TestSupport::RunProcess(argv), what);
}

void RemoveStaleNamespaces()
{
    std::istringstream names(TestSupport::RunProcess({"ip", "netns", "list"}).Stdout);
    std::string line;
    while (std::getline(names, line)) {
        // A line of `ip netns list` may carry more after the name, such as an id, so the name ends
        // at the first space.
        const std::string name = line.substr(0, line.find(' '));
        if (!name.starts_with(kPrefix))
            continue;
        // atol reads the digits after the prefix and stops at the next dash.
        const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + std::string(kPrefix).size()));
        // Signal 0 only checks the process; ESRCH means it no longer exists, so namespaces of this
        // process or of live ones are kept, and a failed delete is ignored.
        if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            TestSupport::RunProcess({"ip", "netns", "del", name});
    }
}

std::string NamespaceName(const char* ARole)
{
    // A counter per process keeps names apart: "tarnwell-1234-1-dev", then "tarnwell-1234-2-peer".
    static int counter = 0;
    return kPrefix + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + ARole;
}

std::string TNetnsDevice::Unavailable()
{
    if (::geteuid() != 0)
        return "needs root for network namespaces";
    for (const char* tool : {TestSupport::SnmpdProgram, "/usr/bin/snmpbulkwalk", "/usr/bin/snmpset", "/usr/bin/snmpget"}) {
        if (!std::filesystem::exists(tool))
            return std::string(tool) + " is not installed";
    }
    // A real namespace and veth pair prove kernel support; the probe is deleted whether the veth
    // worked or not.
    const std::string probe = NamespaceName("probe");
    const auto added = TestSupport::RunProcess({"ip", "netns", "add", probe});
    if (added.ExitCode != 0)
        return "ip netns is not available: " + added.Stderr;
    const auto veth = TestSupport::RunProcess({"ip", "-n", probe, "link", "add", "name", "p0", "type", "veth", "peer", "name", "p1"});
    TestSupport::RunProcess({"ip", "netns", "del", probe});
    if (veth.ExitCode != 0)
        return "veth links are not available: " + veth.Stderr;
    return {};
}

TNetnsDevice::TNetnsDevice(int32_t AVethPairs, int32_t ABridges, TAgentAddresses AAgentAddresses)
    : FName(NamespaceName("dev")), FPeerName(NamespaceName("peer"))
{
    RemoveStaleNamespaces();
    // A destructor does not run when the constructor throws, so a half-built device is removed
    // here before the exception goes on.
    try {
        Build(AVethPairs, ABridges);
        StartAgent(AAgentAddresses);
    } catch (...) {
        Remove();
        throw;
    }
}

TNetnsDevice::~TNetnsDevice()
{
    Remove();
}

void TNetnsDevice::Remove()
{
    // The agent is a child, so waitpid reaps it; setting the pid to -1 makes a second Remove skip
    // this.
    if (FAgentPid > 0) {
        ::kill(FAgentPid, SIGTERM);
        int status = 0;
        ::waitpid(FAgentPid, &status, 0);
        FAgentPid = -1;
    }
    // Deleting a namespace destroys its interfaces, the pairs that reach into the other one too.
    TestSupport::RunProcess({"ip", "netns", "del", FName});
    TestSupport::RunProcess({"ip", "netns", "del", FPeerName});
}

void TNetnsDevice::Build(int32_t AVethPairs, int32_t ABridges)
{
    Ip({"netns", "add", FName});
    Ip({"netns", "add", FPeerName});
    // Addresses are usable at once, so the agent never sees them change while it is read.
    Check(TestSupport::RunProcess(Inside({"sysctl", "-qw", "net.ipv6.conf.all.accept_dad=0",
                                          "net.ipv6.conf.default.accept_dad=0"})),
          "sysctl");

    // One batch runs all the device's commands in a single ip process.
    std::ostringstream batch;
    batch << "link set lo up\n";
    for (int32_t i = 1; i <= AVethPairs; ++i)
        batch << "link add name v" << i << "a type veth peer name v" << i << "b\n";
    for (int32_t b = 1; b <= ABridges; ++b)
        batch << "link add name br" << b << " type bridge\n";
    for (int32_t i = 1; i <= AVethPairs; ++i) {
        // Every fourth pair's b end joins a bridge in turn: with two bridges, pair 4 goes to br1,
        // 8 to br2, 12 to br1.
        if (ABridges > 0 && i % 4 == 0)
            batch << "link set v" << i << "b master br" << (i / 4 - 1) % ABridges + 1 << "\n";
        if (i % 5 == 0)
            batch << "address add 10." << i / 250 + 1 << "." << i % 250 << ".1/24 dev v" << i << "a\n";
        if (i % 7 == 0)
            batch << "address add fd00:" << i << "::1/64 dev v" << i << "a\n";
        if (i % 3 == 0)
            batch << "link set v" << i << "a up\nlink set v" << i << "b up\n";
    }
    for (int32_t b = 1; b <= ABridges; b += 2)
        batch << "link set br" << b << " up\n";
    // tD is moved to the peer namespace in this batch, before the peer's batch configures it; tB
    // and tC join on brT, linking tA to tD.
    batch << "link add name tA type veth peer name tB\n"
             "link add name brT type bridge\n"
             "link add name tC type veth peer name tD\n"
             "link set tD netns "
          << FPeerName << "\n"
          << "link set tB master brT\nlink set tC master brT\n"
             "address add "
          << SenderAddress << "/24 dev tA\n"
          << "link set tA up\nlink set tB up\nlink set tC up\nlink set brT up\n";
    const std::string batchFile = FDir.File("device.ip");
    TestSupport::WriteTextFile(batchFile, batch.str());
    Ip({"-n", FName, "-batch", batchFile});

    TestSupport::WriteTextFile(FDir.File("peer.ip"), std::string("link set lo up\naddress add ") + PeerAddress +
                                                         "/24 dev tD\nlink set tD up\n");
    Ip({"-n", FPeerName, "-batch", FDir.File("peer.ip")});
}

void TNetnsDevice::StartAgent(TAgentAddresses AAgentAddresses)
{
    const std::string conf = FDir.File("snmpd.conf");
    const std::string persist = FDir.File("persist");
    const std::string log = FDir.File("snmpd.log");
    std::filesystem::create_directory(persist);
    // Net-SNMP answers a request to 0.0.0.0 from the address it came to (IP_PKTINFO), so that
    // connected client sockets take the answer.
    const bool all = AAgentAddresses == TAgentAddresses::All;
    const std::string listen = all ? "0.0.0.0" : "127.0.0.1";
    const std::string sources = all ? "127.0.0.0/8" : "127.0.0.1";
    TestSupport::WriteTextFile(conf, "agentAddress udp:" + listen + ":161\n"
                                     "rocommunity public " + sources + "\n"
                                     "rwcommunity private " + sources + "\n"
                                     "sysName tarnwell-netns\n");
    FAgentPid = TestSupport::StartSnmpd(conf, persist, log, {"ip", "netns", "exec", FName});
    // The agent gets ten seconds: a sysName.0 query with a 0.2 s time-out and no retries every 50
    // ms, after which snmpd's log goes into the exception.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto probe = Run({"snmpget", "-v2c", "-c", "public", "-t", "0.2", "-r", "0", Target(), "1.3.6.1.2.1.1.5.0"});
        if (probe.ExitCode == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("snmpd in the namespace did not start:\n" + TestSupport::ReadTextFile(log));
}

std::vector<std::string> TNetnsDevice::Inside(const std::vector<std::string>& AArgv) const
{
    std::vector<std::string> argv = {"ip", "netns", "exec", FName};
    argv.insert(argv.end(), AArgv.begin(), AArgv.end());
    return argv;
}

TestSupport::TProcessResult TNetnsDevice::Run(const std::vector<std::string>& AArgv) const
{
    return TestSupport::RunProcess(Inside(AArgv), {{"MIBS", ""}});
}

void TNetnsDevice::EnterNamespace(const std::string& AName)
{
    // ip netns keeps its namespaces under /var/run/netns; setns moves only the calling thread, and
    // the descriptor is closed whether or not it succeeded.
    const int fd = ::open(("/var/run/netns/" + AName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("namespace " + AName + " cannot be opened");
    const int rc = ::setns(fd, CLONE_NEWNET);
    ::close(fd);
    if (rc != 0)
        throw std::runtime_error("setns into " + AName + " failed");
}

void TNetnsDevice::SetCounterCacheSeconds(int32_t ASeconds) const
{
    // Written with the private community as an integer ("i").
    Check(Run({"snmpset", "-v2c", "-c", "private", Target(), "1.3.6.1.4.1.8072.1.5.3.1.2.1.3.6.1.2.1.2.2", "i",
               std::to_string(ASeconds)}),
          "snmpset nsCacheTimeout");
}

void TNetnsDevice::RouteIntoSilence(const std::string& APrefix) const
{
    // tA's frames to this MAC cross the bridge to the peer namespace, whose port drops them as
    // meant for another host.
    constexpr const char* kNobody = "10.200.0.3";
    // A permanent neighbour entry sends no ARP, so frames leave tA for the made-up MAC without any
    // reply.
    Ip({"-n", FName, "neigh", "replace", kNobody, "lladdr", "02:00:00:00:00:03", "nud", "permanent", "dev", "tA"});
    Ip({"-n", FName, "route", "add", APrefix, "via", kNobody, "dev", "tA"});
}

TNetnsTraffic::TNetnsTraffic(const TNetnsDevice& ADevice)
{
    // The sender starts only after the receiver has bound, so its first datagrams find a listener
    // and earn no port-unreachable.
    std::promise<void> bound;
    auto ready = bound.get_future();
    // bound is captured by reference; that holds because ready.get() waits for set_value before
    // the constructor returns.
    FReceiver = std::thread([this, &ADevice, &bound] { Receive(ADevice.PeerName(), bound); });
    ready.get();
    FSender = std::thread([this, &ADevice] { Send(ADevice.Name()); });
}

void TNetnsTraffic::Stop()
{
    // Both loops test the flag on each pass; the receiver's 100 ms receive time-out bounds how
    // long its join can wait.
    FStop = true;
    if (FSender.joinable())
        FSender.join();
    if (FReceiver.joinable())
        FReceiver.join();
}

void TNetnsTraffic::Receive(const std::string& ANamespace, std::promise<void>& ABound)
{
    // Each thread enters its own namespace, since setns affects only the thread that calls it.
    TNetnsDevice::EnterNamespace(ANamespace);
    sockaddr_in address{};
    const int fd = PeerSocket(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    const timeval timeout{0, 100'000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ABound.set_value();
    char buffer[2048];
    // Datagrams are read only to keep the port open, and their contents are dropped.
    while (!FStop)
        ::recv(fd, buffer, sizeof(buffer), 0);
    ::close(fd);
}

void TNetnsTraffic::Send(const std::string& ANamespace)
{
    TNetnsDevice::EnterNamespace(ANamespace);
    sockaddr_in peer{};
    const int fd = PeerSocket(peer);
    const std::vector<char> payload(Payload, 'x');
    const auto started = std::chrono::steady_clock::now();
    auto next = started;
    while (!FStop) {
        // Ten datagrams every 10 ms on an absolute schedule, so a late slot is made up.
        for (int i = 0; i < PerSecond / 100; ++i) {
            // Only whole sends count, so WireBps follows what the kernel took: 1,000 a second ×
            // 1,242 bytes × 8 gives 9,936,000 bit/s.
            if (::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) ==
                static_cast<ssize_t>(Payload))
                ++FSent;
        }
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
        // Seconds since the start, updated once per slot; WireBps divides by it.
        FSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    ::close(fd);
}

} // namespace MonitorTest
