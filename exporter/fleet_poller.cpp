#include "exporter/fleet_poller.h"

#include "snmp/conversation.h"
#include "snmp/errors.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace Exporter {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxDatagram = 65536;
// Bursts of answers from many devices at once wait in the kernel, not in the program.
constexpr int kReceiveBuffer = 4 << 20;
// Kept states are swept now and then rather than on every scrape.
constexpr std::chrono::seconds kSweepInterval{30};
// How often scrapes in progress look whether their client has gone.
constexpr std::chrono::milliseconds kCancelCheck{250};
constexpr int kMaxEvents = 64;

// The sender's address and port as a key: family, address bytes, port.
std::string EndpointKey(const sockaddr* AAddress)
{
    std::string key;
    if (AAddress->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(AAddress);
        key.assign("4");
        key.append(reinterpret_cast<const char*>(&in->sin_addr), sizeof(in->sin_addr));
        key.append(reinterpret_cast<const char*>(&in->sin_port), sizeof(in->sin_port));
    } else if (AAddress->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(AAddress);
        key.assign("6");
        key.append(reinterpret_cast<const char*>(&in6->sin6_addr), sizeof(in6->sin6_addr));
        key.append(reinterpret_cast<const char*>(&in6->sin6_port), sizeof(in6->sin6_port));
    }
    return key;
}

int OpenSocket(int AFamily)
{
    const int fd = ::socket(AFamily, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return -1;
    if (AFamily == AF_INET6) {
        const int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof(only));
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof(kReceiveBuffer));
    return fd;
}

} // namespace

class TFleetPoller::TLoop {
public:
    explicit TLoop(int32_t AMaxConcurrent);
    ~TLoop();

    void Submit(TScrapeOrder AOrder, TScrapeDone ADone);
    void Stop(std::chrono::milliseconds AGrace);
    void At(Clock::time_point ATime, std::function<void()> AJob);
    std::atomic<size_t> Cached{0};
    std::atomic<size_t> Active{0};
    std::atomic<size_t> MaxConcurrent{1};
    std::atomic<uint64_t> Retries{0};
    std::atomic<uint64_t> Timeouts{0};
    std::atomic<uint64_t> Rejected{0};

private:
    struct TPending {
        TScrapeOrder Order;
        TScrapeDone Done;
    };
    struct TDevice {
        TDeviceState State;
        bool Busy = false;
        Clock::time_point LastUsed;
        std::chrono::seconds KeepFor{0};
    };
    struct TScrape {
        TPending Pending;
        TDevice* Device = nullptr;
        std::string Sender;
        std::unique_ptr<TDeviceScrape> Machine;
        std::unique_ptr<Snmp::TSnmpConversation> Conversation;
        uint32_t Rejected = 0;   // datagrams from the device that answered no request
        bool Finished = false;
    };

    void Run();
    void TakeSubmissions();
    void Receive(int ASocket);
    void Begin(TPending APending);
    // Runs the scrape's exchanges on until one waits for the agent, or the scrape ends.
    void Advance(TScrape& AScrape);
    // Counts what the scrape's conversation did, and lets it go.
    void EndConversation(TScrape& AScrape);
    void Finish(TScrape& AScrape);
    void Expire(Clock::time_point ANow);
    void StartWaiting(Clock::time_point ANow);
    void Sweep(Clock::time_point ANow);
    void RunTimers(Clock::time_point ANow);
    Clock::time_point NextWake(Clock::time_point ANow);
    void Send(const TScrape& AScrape, Snmp::TByteView ADatagram) const;
    static void Refuse(TPending& APending, const std::string& AReason);

    int FEpoll = -1;
    int FWake = -1;
    int FSocket4 = -1;
    int FSocket6 = -1;
    std::mutex FLock;
    std::deque<TPending> FSubmitted;   // guarded by FLock
    bool FStopping = false;            // guarded by FLock: no more scrapes are taken
    Clock::time_point FStopAt;         // guarded by FLock: when scrapes in progress are given up
    std::multimap<Clock::time_point, std::function<void()>> FTimers;   // guarded by FLock
    std::deque<TPending> FWaiting;     // for a slot or for their device
    std::unordered_map<std::string, TDevice> FDevices;
    std::list<TScrape> FScrapes;
    std::unordered_multimap<std::string, TScrape*> FBySender;
    std::vector<uint8_t> FBuffer;
    Clock::time_point FLastSweep = Clock::now();
    std::thread FThread;
};

TFleetPoller::TLoop::TLoop(int32_t AMaxConcurrent) : MaxConcurrent(static_cast<size_t>(std::max(AMaxConcurrent, 1))), FBuffer(kMaxDatagram)
{
    FEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    FWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    FSocket4 = OpenSocket(AF_INET);
    FSocket6 = OpenSocket(AF_INET6);
    if (FEpoll < 0 || FWake < 0 || FSocket4 < 0)
        throw std::runtime_error(std::string("Abfrage-Schleife kann nicht starten: ") + std::strerror(errno));
    for (const int fd : {FWake, FSocket4, FSocket6}) {
        if (fd < 0)
            continue;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, fd, &event);
    }
    FThread = std::thread([this] { Run(); });
}

TFleetPoller::TLoop::~TLoop()
{
    Stop(std::chrono::milliseconds(0));
    for (const int fd : {FEpoll, FWake, FSocket4, FSocket6}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void TFleetPoller::TLoop::Submit(TScrapeOrder AOrder, TScrapeDone ADone)
{
    TPending pending{std::move(AOrder), std::move(ADone)};
    {
        const std::lock_guard guard(FLock);
        if (!FStopping) {
            FSubmitted.push_back(std::move(pending));
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof(one));
            return;
        }
    }
    Refuse(pending, "Der Exporter wird beendet.");
}

void TFleetPoller::TLoop::At(Clock::time_point ATime, std::function<void()> AJob)
{
    {
        std::unique_lock guard(FLock);
        if (FStopping) {
            guard.unlock();
            AJob();
            return;
        }
        FTimers.emplace(ATime, std::move(AJob));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof(one));
}

void TFleetPoller::TLoop::RunTimers(Clock::time_point ANow)
{
    std::vector<std::function<void()>> due;
    {
        const std::lock_guard guard(FLock);
        const auto end = FTimers.upper_bound(ANow);
        for (auto it = FTimers.begin(); it != end; ++it)
            due.push_back(std::move(it->second));
        FTimers.erase(FTimers.begin(), end);
    }
    for (const auto& job : due)
        job();
}

void TFleetPoller::TLoop::Stop(std::chrono::milliseconds AGrace)
{
    {
        const std::lock_guard guard(FLock);
        if (!FStopping) {
            FStopping = true;
            FStopAt = Clock::now() + AGrace;
        }
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof(one));
    if (FThread.joinable())
        FThread.join();
}

void TFleetPoller::TLoop::Refuse(TPending& APending, const std::string& AReason)
{
    TScrapeOutcome outcome;
    outcome.Busy = true;
    outcome.Reading.Error = AReason;
    APending.Done(std::move(outcome));
}

void TFleetPoller::TLoop::Run()
{
    std::array<epoll_event, kMaxEvents> events{};
    for (;;) {
        const auto now = Clock::now();
        const auto wake = NextWake(now);
        const int timeout =
            wake == Clock::time_point::max()
                ? -1
                : static_cast<int>(std::max<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count(), 0));
        const int ready = ::epoll_wait(FEpoll, events.data(), kMaxEvents, timeout);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<size_t>(i)].data.fd;
            if (fd == FWake) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(FWake, &count, sizeof(count));
            } else {
                Receive(fd);
            }
        }
        TakeSubmissions();
        const auto after = Clock::now();
        RunTimers(after);
        Expire(after);
        bool stopping = false;
        Clock::time_point stopAt;
        {
            const std::lock_guard guard(FLock);
            stopping = FStopping;
            stopAt = FStopAt;
        }
        if (stopping) {
            // Whoever waits for a slot hears at once that nothing comes; scrapes in progress
            // may end within the grace.
            for (TPending& pending : FWaiting)
                Refuse(pending, "Der Exporter wird beendet.");
            FWaiting.clear();
            if (FScrapes.empty() || after >= stopAt)
                break;
            continue;
        }
        StartWaiting(after);
        if (after - FLastSweep >= kSweepInterval)
            Sweep(after);
    }
    for (TScrape& scrape : FScrapes)
        Refuse(scrape.Pending, "Der Exporter wird beendet.");
    FScrapes.clear();
    Active.store(0);
    RunTimers(Clock::time_point::max());
}

void TFleetPoller::TLoop::TakeSubmissions()
{
    std::deque<TPending> submitted;
    {
        const std::lock_guard guard(FLock);
        submitted.swap(FSubmitted);
    }
    for (TPending& pending : submitted)
        FWaiting.push_back(std::move(pending));
}

void TFleetPoller::TLoop::StartWaiting(Clock::time_point ANow)
{
    for (auto it = FWaiting.begin(); it != FWaiting.end();) {
        TDevice* device = nullptr;
        if (const auto found = FDevices.find(it->Order.Key); found != FDevices.end())
            device = &found->second;
        const bool deviceBusy = device != nullptr && device->Busy;
        if (it->Order.Scrape.Deadline <= ANow || it->Order.Cancelled->load()) {
            Refuse(*it, deviceBusy ? "Die vorige Abfrage dieses Geräts läuft noch."
                                   : "Zu viele gleichzeitige Abfragen (max_concurrent_scrapes).");
            it = FWaiting.erase(it);
        } else if (!deviceBusy && FScrapes.size() < MaxConcurrent.load()) {
            TPending pending = std::move(*it);
            it = FWaiting.erase(it);
            Begin(std::move(pending));
        } else {
            ++it;
        }
    }
}

void TFleetPoller::TLoop::Begin(TPending APending)
{
    TDevice& device = FDevices[APending.Order.Key];
    Cached.store(FDevices.size());
    device.Busy = true;
    device.LastUsed = Clock::now();
    device.KeepFor = APending.Order.KeepFor;
    TScrape& scrape = FScrapes.emplace_back();
    scrape.Pending = std::move(APending);
    scrape.Device = &device;
    scrape.Sender = EndpointKey(reinterpret_cast<const sockaddr*>(&scrape.Pending.Order.Endpoint.Address));
    FBySender.emplace(scrape.Sender, &scrape);
    Active.store(FScrapes.size());
    scrape.Machine =
        std::make_unique<TDeviceScrape>(device.State, scrape.Pending.Order.Scrape, *scrape.Pending.Order.Cancelled);
    Advance(scrape);
    if (scrape.Finished)
        Finish(scrape);
}

void TFleetPoller::TLoop::Send(const TScrape& AScrape, Snmp::TByteView ADatagram) const
{
    const Snmp::TEndpoint& endpoint = AScrape.Pending.Order.Endpoint;
    const int fd = endpoint.Address.ss_family == AF_INET6 ? FSocket6 : FSocket4;
    if (fd < 0)
        throw Snmp::ESnmpTransportError("IPv6 ist auf diesem Rechner nicht verfügbar");
    // A datagram the kernel does not take counts as lost: its try times out as for silence.
    ::sendto(fd, ADatagram.data(), ADatagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&endpoint.Address), endpoint.Length);
}

void TFleetPoller::TLoop::EndConversation(TScrape& AScrape)
{
    if (!AScrape.Conversation)
        return;
    Retries += AScrape.Conversation->Retries();
    Timeouts += AScrape.Conversation->Timeouts();
    AScrape.Conversation.reset();
}

void TFleetPoller::TLoop::Advance(TScrape& AScrape)
{
    while (!AScrape.Conversation || AScrape.Conversation->Ended()) {
        EndConversation(AScrape);
        Snmp::TSnmpExchange* exchange = AScrape.Machine->Next();
        if (exchange == nullptr) {
            AScrape.Finished = true;
            return;
        }
        AScrape.Conversation = std::make_unique<Snmp::TSnmpConversation>(
            AScrape.Machine->Client(), *exchange, [this, &AScrape](Snmp::TByteView ADatagram) { Send(AScrape, ADatagram); });
        try {
            AScrape.Conversation->Start();
        } catch (const std::exception& e) {
            AScrape.Machine->Fail(e);
        }
    }
}

void TFleetPoller::TLoop::Finish(TScrape& AScrape)
{
    const auto range = FBySender.equal_range(AScrape.Sender);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == &AScrape) {
            FBySender.erase(it);
            break;
        }
    }
    AScrape.Device->Busy = false;
    AScrape.Device->LastUsed = Clock::now();
    TScrapeOutcome outcome;
    outcome.Reading = AScrape.Machine->Take();
    if (outcome.Reading.TimedOut && AScrape.Rejected > 0)
        outcome.Reading.Error += " (" + std::to_string(AScrape.Rejected) +
                                 " Antworten des Geräts waren beschädigt oder passten zu keiner Anfrage)";
    TScrapeDone done = std::move(AScrape.Pending.Done);
    FScrapes.remove_if([&](const TScrape& AOther) { return &AOther == &AScrape; });
    Active.store(FScrapes.size());
    done(std::move(outcome));
}

void TFleetPoller::TLoop::Receive(int ASocket)
{
    for (;;) {
        sockaddr_storage sender{};
        socklen_t length = sizeof(sender);
        const ssize_t got = ::recvfrom(ASocket, FBuffer.data(), FBuffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&sender), &length);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return;   // drained (or an ICMP error, which only means silence)
        }
        const Snmp::TByteView datagram(FBuffer.data(), static_cast<size_t>(got));
        const auto range = FBySender.equal_range(EndpointKey(reinterpret_cast<const sockaddr*>(&sender)));
        TScrape* answered = nullptr;
        for (auto it = range.first; it != range.second && answered == nullptr; ++it) {
            TScrape& scrape = *it->second;
            if (!scrape.Conversation)
                continue;
            try {
                if (scrape.Conversation->Receive(datagram))
                    answered = &scrape;
            } catch (const std::exception& e) {
                scrape.Machine->Fail(e);
                EndConversation(scrape);
                answered = &scrape;
            }
        }
        if (answered == nullptr) {
            // From a device being scraped, yet no answer to any of its requests.
            for (auto it = range.first; it != range.second; ++it)
                ++it->second->Rejected;
            if (range.first != range.second)
                ++Rejected;
            continue;
        }
        Advance(*answered);
        if (answered->Finished)
            Finish(*answered);
    }
}

void TFleetPoller::TLoop::Expire(Clock::time_point ANow)
{
    std::vector<TScrape*> ended;
    for (TScrape& scrape : FScrapes) {
        try {
            if (scrape.Conversation && scrape.Conversation->Deadline() <= ANow)
                scrape.Conversation->Expire(ANow);
        } catch (const std::exception& e) {
            scrape.Machine->Fail(e);
            EndConversation(scrape);
        }
        // The deadline is a promise to the client: whatever still runs then is given up.
        if (scrape.Conversation && scrape.Pending.Order.Scrape.Deadline <= ANow) {
            scrape.Machine->Fail(Snmp::ESnmpTimeout("Zeitbudget der Abfrage aufgebraucht"));
            EndConversation(scrape);
        }
        if (scrape.Pending.Order.Cancelled->load() && scrape.Conversation)
            EndConversation(scrape);
        Advance(scrape);
        if (scrape.Finished)
            ended.push_back(&scrape);
    }
    for (TScrape* scrape : ended)
        Finish(*scrape);
}

Clock::time_point TFleetPoller::TLoop::NextWake(Clock::time_point ANow)
{
    auto wake = FLastSweep + kSweepInterval;
    {
        const std::lock_guard guard(FLock);
        if (!FTimers.empty())
            wake = std::min(wake, FTimers.begin()->first);
    }
    for (const TScrape& scrape : FScrapes) {
        if (scrape.Conversation)
            wake = std::min(wake, scrape.Conversation->Deadline());
        wake = std::min({wake, scrape.Pending.Order.Scrape.Deadline, ANow + kCancelCheck});
    }
    for (const TPending& pending : FWaiting)
        wake = std::min({wake, pending.Order.Scrape.Deadline, ANow + kCancelCheck});
    return wake;
}

void TFleetPoller::TLoop::Sweep(Clock::time_point ANow)
{
    FLastSweep = ANow;
    std::erase_if(FDevices, [&](const auto& AItem) {
        const TDevice& device = AItem.second;
        return !device.Busy && ANow - device.LastUsed > device.KeepFor;
    });
    Cached.store(FDevices.size());
}

TFleetPoller::TFleetPoller(int32_t AMaxConcurrent) : FLoop(std::make_unique<TLoop>(AMaxConcurrent)) {}

TFleetPoller::~TFleetPoller() = default;

void TFleetPoller::Submit(TScrapeOrder AOrder, TScrapeDone ADone)
{
    FLoop->Submit(std::move(AOrder), std::move(ADone));
}

void TFleetPoller::SetMaxConcurrent(int32_t AMaxConcurrent)
{
    FLoop->MaxConcurrent.store(static_cast<size_t>(std::max(AMaxConcurrent, 1)));
}

void TFleetPoller::At(std::chrono::steady_clock::time_point ATime, std::function<void()> AJob)
{
    FLoop->At(ATime, std::move(AJob));
}

void TFleetPoller::Stop(std::chrono::milliseconds AGrace)
{
    FLoop->Stop(AGrace);
}

TFleetPoller::TCounts TFleetPoller::Counts() const noexcept
{
    return {FLoop->Cached.load(), FLoop->Active.load(), FLoop->Retries.load(), FLoop->Timeouts.load(),
            FLoop->Rejected.load()};
}

} // namespace Exporter
