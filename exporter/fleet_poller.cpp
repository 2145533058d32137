#include "exporter/fleet_poller.h"

#include "snmp/conversation.h"
#include "snmp/errors.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <netinet/in.h>
#include <pthread.h>
#include <queue>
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

// The outcome of a scrape that never talked to its device.
TScrapeOutcome BusyOutcome(const std::string& AReason)
{
    TScrapeOutcome outcome;
    outcome.Busy = true;
    outcome.Reading.Error = AReason;
    return outcome;
}

} // namespace

class TFleetPoller::TLoop {
public:
    explicit TLoop(int32_t AMaxConcurrent);
    ~TLoop();

    void Submit(TScrapeOrder AOrder, TScrapeDone ADone);
    void Stop(std::chrono::milliseconds AGrace);
    uint64_t At(Clock::time_point ATime, std::function<void()> AJob);
    void Drop(uint64_t AJob);
    void SetMaxConcurrent(size_t AMaxConcurrent);
    std::atomic<size_t> Cached{0};
    std::atomic<size_t> Active{0};
    std::atomic<uint64_t> Retries{0};
    std::atomic<uint64_t> Timeouts{0};
    std::atomic<uint64_t> Rejected{0};

private:
    struct TDevice {
        TDeviceState State;
        bool Busy = false;               // one of its scrapes runs or waits for a slot
        Clock::time_point LastUsed;
        std::chrono::seconds KeepFor{0};
        std::vector<uint64_t> Waiting;   // scrapes behind the one running, in order of arrival
    };
    enum class TStage : uint8_t { BehindDevice, ForSlot, Running };
    // A scrape from its submission to its outcome.
    struct TScrape {
        TScrapeOrder Order;
        TScrapeDone Done;
        TDevice* Device = nullptr;
        TStage Stage = TStage::ForSlot;
        Clock::time_point Armed = Clock::time_point::max();   // its entry in the deadline heap
        std::string Sender;
        std::unique_ptr<TDeviceScrape> Machine;
        std::unique_ptr<Snmp::TSnmpConversation> Conversation;
        uint32_t Rejected = 0;   // datagrams from the device that answered no request
    };
    // An entry of the deadline heap: what is due is found by its id, and an entry that no
    // longer matches what it names is passed over.
    struct TTimer {
        Clock::time_point When;
        uint64_t Id = 0;
        bool operator>(const TTimer& AOther) const noexcept { return When > AOther.When; }
    };
    static constexpr uint64_t kSweepId = 0;
    static constexpr uint64_t kStopId = 1;   // names nothing: wakes the loop at the grace's end

    void Run();
    void Wake() const;
    void Cancel(uint64_t AId);
    // Takes what other threads handed over.
    void TakeHandedOver(Clock::time_point ANow);
    void Receive(int ASocket);
    void RunDue(Clock::time_point ANow);
    // Lets go of the jobs dropped since.
    void TakeDropped();
    void Due(uint64_t AId, TScrape& AScrape, Clock::time_point ANow);
    void StartWaiting();
    void Begin(uint64_t AId, TScrape& AScrape);
    // Runs the scrape's exchanges on until one waits for the agent, or the scrape ends; then
    // arms its deadline or hands out its outcome.
    void Advance(uint64_t AId, TScrape& AScrape);
    // Counts what the scrape's conversation did, and lets it go.
    void EndConversation(TScrape& AScrape);
    void Arm(uint64_t AId, TScrape& AScrape);
    // Lets the scrape go, its slot and its device to the next: what to tell of its outcome.
    TScrapeDone Release(uint64_t AId, TScrape& AScrape);
    void Finish(uint64_t AId, TScrape& AScrape);
    void Refuse(uint64_t AId, TScrape& AScrape, const std::string& AReason);
    // Refuses every scrape at the end (those waiting only, while those running get the grace).
    void RefuseAll(bool AOnlyWaiting);
    void Sweep(Clock::time_point ANow);
    void Send(const TScrape& AScrape, Snmp::TByteView ADatagram) const;

    int FEpoll = -1;
    int FWake = -1;
    int FSocket4 = -1;
    int FSocket6 = -1;
    std::mutex FLock;
    struct TSubmitted {
        uint64_t Id;
        TScrapeOrder Order;
        TScrapeDone Done;
    };
    std::vector<TSubmitted> FSubmitted;                                  // guarded by FLock
    struct TNewJob {
        uint64_t Id;
        Clock::time_point When;
        std::function<void()> Job;
    };
    std::vector<TNewJob> FNewJobs;                                       // guarded by FLock
    std::vector<uint64_t> FDropped;                                      // guarded by FLock
    std::vector<uint64_t> FCancelled;                                    // guarded by FLock
    uint64_t FLastId = kStopId;                                          // guarded by FLock
    bool FStopping = false;            // guarded by FLock: no more scrapes are taken
    Clock::time_point FStopGrace;      // guarded by FLock: when scrapes in progress are given up
    std::atomic<size_t> FMaxConcurrent{1};
    // Only the loop's thread touches what follows.
    std::priority_queue<TTimer, std::vector<TTimer>, std::greater<>> FTimers;
    std::unordered_map<uint64_t, std::function<void()>> FJobs;
    std::unordered_map<uint64_t, TScrape> FScrapes;
    // Scrapes whose device is free, waiting for a slot: the oldest first.
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> FForSlot;
    std::unordered_map<std::string, TDevice> FDevices;
    std::unordered_multimap<std::string, uint64_t> FBySender;
    size_t FRunning = 0;
    Clock::time_point FStopAt = Clock::time_point::max();   // the loop's copy, once stopping
    std::vector<uint8_t> FBuffer;
    std::thread FThread;
};

TFleetPoller::TLoop::TLoop(int32_t AMaxConcurrent) : FMaxConcurrent(static_cast<size_t>(std::max(AMaxConcurrent, 1))), FBuffer(kMaxDatagram)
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
    FTimers.push({Clock::now() + kSweepInterval, kSweepId});
    FThread = std::thread([this] { Run(); });
    // Named for top -H and for the benchmark that measures it.
    ::pthread_setname_np(FThread.native_handle(), "tw-fleet");
}

TFleetPoller::TLoop::~TLoop()
{
    Stop(std::chrono::milliseconds(0));
    for (const int fd : {FEpoll, FWake, FSocket4, FSocket6}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void TFleetPoller::TLoop::Wake() const
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof(one));
}

void TFleetPoller::TLoop::Submit(TScrapeOrder AOrder, TScrapeDone ADone)
{
    const auto refuse = [&] { ADone(BusyOutcome("Der Exporter wird beendet.")); };
    uint64_t id = 0;
    {
        const std::lock_guard guard(FLock);
        if (FStopping)
            return refuse();
        id = ++FLastId;
    }
    // Told until the scrape has its outcome (Release drops this), so before the loop has it.
    const std::shared_ptr<TCancelSignal> signal = AOrder.Cancelled;
    signal->OnCancel([this, id] { Cancel(id); });
    {
        const std::lock_guard guard(FLock);
        if (!FStopping) {
            FSubmitted.push_back({id, std::move(AOrder), std::move(ADone)});
            id = 0;
        }
    }
    if (id != 0) {
        signal->OnCancel(nullptr);
        return refuse();
    }
    Wake();
}

void TFleetPoller::TLoop::Cancel(uint64_t AId)
{
    {
        const std::lock_guard guard(FLock);
        FCancelled.push_back(AId);
    }
    Wake();
}

uint64_t TFleetPoller::TLoop::At(Clock::time_point ATime, std::function<void()> AJob)
{
    uint64_t id = 0;
    {
        std::unique_lock guard(FLock);
        if (FStopping) {
            guard.unlock();
            AJob();
            return 0;
        }
        id = ++FLastId;
        FNewJobs.push_back({id, ATime, std::move(AJob)});
    }
    Wake();
    return id;
}

void TFleetPoller::TLoop::Drop(uint64_t AJob)
{
    // Taken up before the job would run; no wake-up needed for that.
    const std::lock_guard guard(FLock);
    FDropped.push_back(AJob);
}

void TFleetPoller::TLoop::SetMaxConcurrent(size_t AMaxConcurrent)
{
    FMaxConcurrent.store(std::max<size_t>(AMaxConcurrent, 1));
    Wake();
}

void TFleetPoller::TLoop::Stop(std::chrono::milliseconds AGrace)
{
    {
        const std::lock_guard guard(FLock);
        if (!FStopping) {
            FStopping = true;
            FStopGrace = Clock::now() + AGrace;
        }
    }
    Wake();
    if (FThread.joinable())
        FThread.join();
}

void TFleetPoller::TLoop::Run()
{
    std::array<epoll_event, kMaxEvents> events{};
    for (;;) {
        const auto now = Clock::now();
        const auto wake = FTimers.empty() ? Clock::time_point::max() : FTimers.top().When;
        const int timeout =
            wake == Clock::time_point::max()
                ? -1
                : static_cast<int>(std::max<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count(), 0));
        const int ready = ::epoll_wait(FEpoll, events.data(), kMaxEvents, timeout);
        bool handedOver = false;
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<size_t>(i)].data.fd;
            if (fd == FWake) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(FWake, &count, sizeof(count));
                handedOver = true;
            } else {
                Receive(fd);
            }
        }
        const auto after = Clock::now();
        if (handedOver)
            TakeHandedOver(after);
        RunDue(after);
        if (FStopAt != Clock::time_point::max() && (FScrapes.empty() || after >= FStopAt))
            break;
        StartWaiting();
    }
    // Whatever still runs is given up; jobs not dropped run now.
    TakeDropped();
    RefuseAll(false);
    for (auto& [id, job] : FJobs)
        job();
    FJobs.clear();
}

void TFleetPoller::TLoop::TakeHandedOver(Clock::time_point ANow)
{
    std::vector<TSubmitted> submitted;
    std::vector<TNewJob> jobs;
    std::vector<uint64_t> cancelled;
    bool stopping = false;
    Clock::time_point stopAt;
    {
        const std::lock_guard guard(FLock);
        submitted.swap(FSubmitted);
        jobs.swap(FNewJobs);
        cancelled.swap(FCancelled);
        stopping = FStopping;
        stopAt = FStopGrace;
        for (TNewJob& job : jobs) {
            FTimers.push({job.When, job.Id});
            FJobs.emplace(job.Id, std::move(job.Job));
        }
    }
    TakeDropped();
    for (TSubmitted& order : submitted) {
        // The key lives in the map only.
        TDevice& device = FDevices[std::exchange(order.Order.Key, {})];
        Cached.store(FDevices.size());
        device.LastUsed = ANow;
        device.KeepFor = order.Order.KeepFor;
        TScrape& scrape = FScrapes[order.Id];
        scrape.Order = std::move(order.Order);
        scrape.Done = std::move(order.Done);
        scrape.Device = &device;
        if (device.Busy) {
            scrape.Stage = TStage::BehindDevice;
            device.Waiting.push_back(order.Id);
        } else {
            device.Busy = true;
            FForSlot.push(order.Id);
        }
        if (scrape.Order.Cancelled->Cancelled())
            Refuse(order.Id, scrape, "Abfrage abgebrochen.");
        else
            Arm(order.Id, scrape);
    }
    for (const uint64_t id : cancelled) {
        const auto found = FScrapes.find(id);
        if (found == FScrapes.end())
            continue;
        TScrape& scrape = found->second;
        if (scrape.Stage != TStage::Running) {
            Refuse(id, scrape, "Abfrage abgebrochen.");
            continue;
        }
        EndConversation(scrape);
        Advance(id, scrape);
    }
    if (!stopping || FStopAt != Clock::time_point::max())
        return;
    // Whoever waits for a slot hears at once that nothing comes; scrapes in progress may end
    // within the grace, and the loop wakes at its end.
    FStopAt = stopAt;
    FTimers.push({stopAt, kStopId});
    RefuseAll(true);
}

void TFleetPoller::TLoop::TakeDropped()
{
    std::vector<uint64_t> dropped;
    {
        const std::lock_guard guard(FLock);
        dropped.swap(FDropped);
    }
    for (const uint64_t id : dropped)
        FJobs.erase(id);
}

void TFleetPoller::TLoop::RunDue(Clock::time_point ANow)
{
    while (!FTimers.empty() && FTimers.top().When <= ANow) {
        const TTimer timer = FTimers.top();
        FTimers.pop();
        if (timer.Id == kSweepId) {
            Sweep(ANow);
            FTimers.push({ANow + kSweepInterval, kSweepId});
        } else if (FJobs.count(timer.Id) != 0) {
            TakeDropped();
            if (const auto job = FJobs.find(timer.Id); job != FJobs.end()) {
                const std::function<void()> run = std::move(job->second);
                FJobs.erase(job);
                run();
            }
        } else if (const auto scrape = FScrapes.find(timer.Id);
                   scrape != FScrapes.end() && scrape->second.Armed == timer.When) {
            scrape->second.Armed = Clock::time_point::max();
            Due(timer.Id, scrape->second, ANow);
        }
    }
}

void TFleetPoller::TLoop::Due(uint64_t AId, TScrape& AScrape, Clock::time_point ANow)
{
    if (AScrape.Stage != TStage::Running) {
        if (AScrape.Order.Scrape.Deadline > ANow)
            return Arm(AId, AScrape);
        return Refuse(AId, AScrape,
                      AScrape.Stage == TStage::BehindDevice ? "Die vorige Abfrage dieses Geräts läuft noch."
                                                             : "Zu viele gleichzeitige Abfragen (max_concurrent_scrapes).");
    }
    try {
        if (AScrape.Conversation && AScrape.Conversation->Deadline() <= ANow)
            AScrape.Conversation->Expire(ANow);
    } catch (const std::exception& e) {
        AScrape.Machine->Fail(e);
        EndConversation(AScrape);
    }
    // The deadline is a promise to the client: whatever still runs then is given up.
    if (AScrape.Conversation && AScrape.Order.Scrape.Deadline <= ANow) {
        AScrape.Machine->Fail(Snmp::ESnmpTimeout("Zeitbudget der Abfrage aufgebraucht"));
        EndConversation(AScrape);
    }
    Advance(AId, AScrape);
}

void TFleetPoller::TLoop::Arm(uint64_t AId, TScrape& AScrape)
{
    Clock::time_point due = AScrape.Order.Scrape.Deadline;
    if (AScrape.Conversation)
        due = std::min(due, AScrape.Conversation->Deadline());
    if (due >= AScrape.Armed)
        return;
    AScrape.Armed = due;
    FTimers.push({due, AId});
}

void TFleetPoller::TLoop::StartWaiting()
{
    while (!FForSlot.empty() && FRunning < FMaxConcurrent.load()) {
        const uint64_t id = FForSlot.top();
        FForSlot.pop();
        if (const auto found = FScrapes.find(id); found != FScrapes.end() && found->second.Stage == TStage::ForSlot)
            Begin(id, found->second);
    }
}

void TFleetPoller::TLoop::Begin(uint64_t AId, TScrape& AScrape)
{
    TDevice& device = *AScrape.Device;
    device.LastUsed = Clock::now();
    AScrape.Stage = TStage::Running;
    AScrape.Sender = EndpointKey(reinterpret_cast<const sockaddr*>(&AScrape.Order.Endpoint.Address));
    FBySender.emplace(AScrape.Sender, AId);
    Active.store(++FRunning);
    AScrape.Machine = std::make_unique<TDeviceScrape>(device.State, AScrape.Order.Scrape, AScrape.Order.Cancelled->Flag());
    Advance(AId, AScrape);
}

void TFleetPoller::TLoop::Send(const TScrape& AScrape, Snmp::TByteView ADatagram) const
{
    const Snmp::TEndpoint& endpoint = AScrape.Order.Endpoint;
    const int fd = endpoint.Address.Any.sa_family == AF_INET6 ? FSocket6 : FSocket4;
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

void TFleetPoller::TLoop::Advance(uint64_t AId, TScrape& AScrape)
{
    while (!AScrape.Conversation || AScrape.Conversation->Ended()) {
        EndConversation(AScrape);
        Snmp::TSnmpExchange* exchange = AScrape.Machine->Next();
        if (exchange == nullptr)
            return Finish(AId, AScrape);
        AScrape.Conversation = std::make_unique<Snmp::TSnmpConversation>(
            AScrape.Machine->Client(), *exchange, [this, &AScrape](Snmp::TByteView ADatagram) { Send(AScrape, ADatagram); });
        try {
            AScrape.Conversation->Start();
        } catch (const std::exception& e) {
            AScrape.Machine->Fail(e);
        }
    }
    Arm(AId, AScrape);
}

TScrapeDone TFleetPoller::TLoop::Release(uint64_t AId, TScrape& AScrape)
{
    AScrape.Order.Cancelled->OnCancel(nullptr);
    TDevice& device = *AScrape.Device;
    if (AScrape.Stage == TStage::Running) {
        EndConversation(AScrape);
        const auto range = FBySender.equal_range(AScrape.Sender);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == AId) {
                FBySender.erase(it);
                break;
            }
        }
        Active.store(--FRunning);
        device.LastUsed = Clock::now();
    }
    if (AScrape.Stage == TStage::BehindDevice) {
        std::erase(device.Waiting, AId);
    } else if (device.Waiting.empty()) {
        device.Busy = false;
    } else {
        // The device's next scrape waits for a slot now, in its place by arrival.
        const uint64_t next = device.Waiting.front();
        device.Waiting.erase(device.Waiting.begin());
        FScrapes.at(next).Stage = TStage::ForSlot;
        FForSlot.push(next);
    }
    TScrapeDone done = std::move(AScrape.Done);
    FScrapes.erase(AId);
    return done;
}

void TFleetPoller::TLoop::Finish(uint64_t AId, TScrape& AScrape)
{
    TScrapeOutcome outcome;
    outcome.Reading = AScrape.Machine->Take();
    if (outcome.Reading.TimedOut && AScrape.Rejected > 0)
        outcome.Reading.Error += " (" + std::to_string(AScrape.Rejected) +
                                 " Antworten des Geräts waren beschädigt oder passten zu keiner Anfrage)";
    Release(AId, AScrape)(std::move(outcome));
}

void TFleetPoller::TLoop::Refuse(uint64_t AId, TScrape& AScrape, const std::string& AReason)
{
    Release(AId, AScrape)(BusyOutcome(AReason));
}

void TFleetPoller::TLoop::RefuseAll(bool AOnlyWaiting)
{
    std::vector<uint64_t> refused;
    for (const auto& [id, scrape] : FScrapes) {
        if (!AOnlyWaiting || scrape.Stage != TStage::Running)
            refused.push_back(id);
    }
    for (const uint64_t id : refused)
        Refuse(id, FScrapes.at(id), "Der Exporter wird beendet.");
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
        uint64_t answered = 0;
        for (auto it = range.first; it != range.second && answered == 0; ++it) {
            TScrape& scrape = FScrapes.at(it->second);
            if (!scrape.Conversation)
                continue;
            try {
                if (scrape.Conversation->Receive(datagram))
                    answered = it->second;
            } catch (const std::exception& e) {
                scrape.Machine->Fail(e);
                EndConversation(scrape);
                answered = it->second;
            }
        }
        if (answered == 0) {
            // From a device being scraped, yet no answer to any of its requests.
            for (auto it = range.first; it != range.second; ++it)
                ++FScrapes.at(it->second).Rejected;
            if (range.first != range.second)
                ++Rejected;
            continue;
        }
        Advance(answered, FScrapes.at(answered));
    }
}

void TFleetPoller::TLoop::Sweep(Clock::time_point ANow)
{
    std::erase_if(FDevices, [&](const auto& AItem) {
        const TDevice& device = AItem.second;
        return !device.Busy && device.Waiting.empty() && ANow - device.LastUsed > device.KeepFor;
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
    FLoop->SetMaxConcurrent(static_cast<size_t>(std::max(AMaxConcurrent, 1)));
}

uint64_t TFleetPoller::At(std::chrono::steady_clock::time_point ATime, std::function<void()> AJob)
{
    return FLoop->At(ATime, std::move(AJob));
}

void TFleetPoller::Drop(uint64_t AJob)
{
    FLoop->Drop(AJob);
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
