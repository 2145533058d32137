/*
 * Runs one scrape of a device as a state machine that the carrier of the datagrams drives by
 * calling Next repeatedly. Each call reads the result of the exchange handed out before, then
 * hands out the next one. The sequence is the sysUpTime/ifNumber Get, then optionally the walk of
 * the descriptive columns, then the counter cycle, and finally null. Every exchange object belongs
 * to the scrape. The interfaces and client in TDeviceState are shared with later scrapes of the
 * same device. End fixes the outcome, and Take then adds the request count and updates the
 * missed-scrape streak.
 */
#include "exporter/device_scrape.h"

#include "monitor/if_mib.h"
#include "snmp/pdu.h"

#include <algorithm>

namespace Exporter {

namespace {

// A try shorter than this cannot get an answer from anything but loopback.
constexpr std::chrono::milliseconds kMinTry{10};
// A device that missed this many scrapes in a row gets one try per request until it answers.
constexpr uint32_t kSilentAfter = 2;

using TBind = Snmp::TSnmpVarBind;

// What the descriptive columns give the labels and the interface filter.
constexpr uint32_t kDescriptive =
    Snmp::DescribeName | Snmp::DescribeAlias | Snmp::DescribeType | Snmp::DescribeAdminStatus | Snmp::DescribeSpeed;

// Only timeouts set TimedOut, which is what drives MissedScrapes.
bool IsTimeout(const Snmp::TSnmpFailure& AFailure)
{
    return AFailure.Kind == Snmp::TFailureKind::Timeout;
}

} // namespace

// The client is built once per device state, from the auth's settings with this device's host and
// port. Later scrapes reuse it together with its SNMPv3 engine data. FSentBefore lets Take report
// only this scrape's requests.
TDeviceScrape::TDeviceScrape(TDeviceState& AState, const TScrapeSettings& AScrape, const std::atomic<bool>& ACancelled)
    : FState(AState), FScrape(AScrape), FCancelled(ACancelled)
{
    if (!FState.Client) {
        Snmp::TSnmpSettings settings = *FScrape.Settings;
        settings.Host = FScrape.Device.Host;
        settings.Port = FScrape.Device.Port;
        FState.Client = std::make_unique<Snmp::TSnmpSession>(settings);
    }
    FSentBefore = FState.Client->RequestsSent();
}

// Up is true exactly when the error is empty. End returns null so that a phase can end the scrape
// with "return End(...)" as Next's result.
Snmp::TSnmpExchange* TDeviceScrape::End(const std::string& AError, bool ATimedOut)
{
    FPhase = TPhase::Done;
    FReading.Up = AError.empty();
    FReading.Error = AError;
    FReading.TimedOut = ATimedOut;
    return nullptr;
}

// Only an ESnmpError whose failure kind is Timeout counts as a timeout. Any other exception makes
// the device down without counting as a miss.
void TDeviceScrape::Fail(const std::exception& AError)
{
    const auto* snmp = dynamic_cast<const Snmp::ESnmpError*>(&AError);
    End(AError.what(), snmp != nullptr && IsTimeout(Snmp::FailureOf(*snmp)));
}

// Splits the remaining budget evenly over the first try and its retries, capped at the configured
// timeout. Example: 3000 ms left with 2 retries gives 1000 ms per try, and a configured timeout of
// 500 ms gives 500 ms. A device that has missed 2 scrapes in a row gets no retries, so its single
// try may use up to the configured timeout.
bool TDeviceScrape::FitTimeout()
{
    Snmp::TSnmpSession& client = *FState.Client;
    const int32_t retries = FState.MissedScrapes >= kSilentAfter ? 0 : FScrape.Settings->Retries;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(FScrape.Deadline - std::chrono::steady_clock::now());
    // std::max guards against negative retries; the +1 counts the first try.
    const auto perTry = left / (std::max(retries, 0) + 1);
    // When fewer than 10 ms remain per try, the scrape ends as timed out without sending anything.
    if (perTry < kMinTry) {
        End("Zeitbudget der Abfrage aufgebraucht (X-Prometheus-Scrape-Timeout-Seconds)", true);
        return false;
    }
    Snmp::TSnmpSettings settings = client.Settings();
    settings.Retries = retries;
    settings.TimeoutMs = static_cast<int32_t>(std::min<int64_t>(FScrape.Settings->TimeoutMs, perTry.count()));
    client.Reconfigure(settings);
    return true;
}

Snmp::TSnmpExchange* TDeviceScrape::Next()
{
    // Cancellation is checked on every call before the phase runs. A finished scrape keeps its
    // outcome.
    if (FCancelled.load() && FPhase != TPhase::Done)
        return End("Abfrage abgebrochen: der Client hat die Verbindung beendet");
    switch (FPhase) {
    // The first exchange is always the single Get of sysUpTime.0 and ifNumber.0.
    case TPhase::Start:
        if (!FitTimeout())
            return nullptr;
        FPhase = TPhase::Check;
        FCheckRequest = std::make_unique<Snmp::TSingleRequest>(
            Snmp::TSnmpRequest{Snmp::PduTag::GetRequest, {Snmp::IfMib::SysUpTime, Snmp::IfMib::IfNumber}, {}, 0, 0, 0});
        return FCheckRequest.get();
    case TPhase::Check:
        return AfterCheck();
    case TPhase::Refresh:
        return AfterRefresh();
    case TPhase::Counters:
        return AfterCounters();
    case TPhase::Done:
        break;
    }
    return nullptr;
}

Snmp::TSnmpExchange* TDeviceScrape::AfterCheck()
{
    const Snmp::TSnmpReply& reply = FCheckRequest->Reply;
    // A v1 agent whose view lacks one of them refuses both: the cache time alone decides then.
    if (reply.Failure && !Snmp::AffectsOnlyThisRequest(reply.Failure.Kind))
        return End(reply.Failure.Message, IsTimeout(reply.Failure));
    const std::vector<TBind>& binds = reply.Bindings;
    // An exception value for one of the two objects leaves only that field empty.
    if (!reply.Failure && binds.size() == 2) {
        if (!binds[0].IsException())
            FCheck.UptimeTicks = binds[0].UIntValue;
        if (!binds[1].IsException())
            FCheck.IfNumber = binds[1].IntValue;
    }
    // The reading reports the uptime even when the descriptive columns come from the cache.
    FReading.UptimeTicks = FCheck.UptimeTicks;
    // On a cache hit the stored uptime still advances, so the next scrape compares against this
    // one when it looks for a restart.
    if (!NeedsRefresh(FState, FCheck, std::chrono::steady_clock::now(), FScrape.CacheTime)) {
        if (FCheck.UptimeTicks)
            FState.UptimeTicks = *FCheck.UptimeTicks;
        return StartCounters();
    }
    if (!FitTimeout())
        return nullptr;
    FReader = std::make_unique<Snmp::TInterfaceDescriptionReader>(kDescriptive, FScrape.Settings->Version);
    // The disorder policy follows allow_nonincreasing_oids: out-of-order rows are skipped instead
    // of failing the walk.
    FWalk = std::make_unique<Snmp::TWalkExchange>(
        FReader->Roots(), FScrape.Settings->Version == Snmp::TSnmpVersion::snmpV1, FScrape.Settings->MaxRepetitions,
        FScrape.AllowNonIncreasingOids ? Snmp::TDisorder::Skip : Snmp::TDisorder::Fail);
    FPhase = TPhase::Refresh;
    return FWalk.get();
}

Snmp::TSnmpExchange* TDeviceScrape::AfterRefresh()
{
    // A malformed table, for example rows out of order, makes the device down with the walk's
    // description of the fault.
    if (!FWalk->Fault().empty())
        return End("Tabelle fehlerhaft: " + FWalk->Fault());
    std::vector<Snmp::TWalkResult> walks = FWalk->TakeResults();
    for (const Snmp::TWalkResult& walk : walks) {
        // Any failure reaching beyond its own request ends the scrape, flagged as a timeout where
        // it is one.
        if (walk.Failure && !Snmp::AffectsOnlyThisRequest(walk.Failure.Kind))
            return End(walk.Failure.Message, IsTimeout(walk.Failure));
    }
    // walks[0] is the main table. It must succeed and have rows; other columns may fail on their
    // own request only.
    if (walks[0].Failure)
        return End(walks[0].Failure.Message);
    if (walks[0].Bindings.empty())
        return End("Das Gerät liefert keine Interfaces (ifTable leer oder nicht freigegeben).");

    auto interfaces = std::make_shared<std::vector<TInterfaceInfo>>(FReader->Rows(walks));
    // When the reader reads the counter width, the last walk is that column. If the agent refused
    // it, known interfaces keep their earlier Use64.
    if (FReader->ReadsCounterWidth() && walks.back().Failure && FState.Interfaces) {
        // The agent refused the 64-bit column this time: an interface keeps the width it had,
        // so that its series does not switch counters under the same labels.
        const std::vector<TInterfaceInfo>& known = *FState.Interfaces;
        for (TInterfaceInfo& info : *interfaces) {
            // Binary search, relying on the stored interfaces being sorted by IfIndex.
            const auto before = std::lower_bound(known.begin(), known.end(), info.IfIndex,
                                                 [](const TInterfaceInfo& AKnown, int32_t AIfIndex) { return AKnown.IfIndex < AIfIndex; });
            if (before != known.end() && before->IfIndex == info.IfIndex)
                info.Use64 = before->Use64;
        }
    }
    // The state is replaced only after every check has passed, so an earlier failure leaves the
    // old interfaces in place.
    FState.Interfaces = std::move(interfaces);
    FState.ReadAt = std::chrono::steady_clock::now();
    FState.IfNumber = FCheck.IfNumber;
    if (FCheck.UptimeTicks)
        FState.UptimeTicks = *FCheck.UptimeTicks;
    FReading.Refreshed = true;
    return StartCounters();
}

// Builds the poll targets from the admitted interfaces and hands out the counter cycle.
Snmp::TSnmpExchange* TDeviceScrape::StartCounters()
{
    const std::vector<TInterfaceInfo>& interfaces = *FState.Interfaces;
    FReading.Interfaces = FState.Interfaces;
    std::vector<Snmp::TPollTarget> targets;
    std::vector<int64_t> unread;
    for (size_t i = 0; i < interfaces.size(); ++i) {
        // Rejected interfaces go to the plan as unread instead of being silently dropped.
        if (FScrape.Admits && !FScrape.Admits(interfaces[i])) {
            unread.push_back(interfaces[i].IfIndex);
            continue;
        }
        // Positions are pushed in ascending order, so front() and back() are the first and last
        // admitted rows.
        FReading.Read.push_back(i);
        Snmp::TPollTarget& target = targets.emplace_back();
        target.IfIndex = interfaces[i].IfIndex;
        target.Use64 = interfaces[i].Use64;
    }
    // With no interface admitted the device is up, but it reports no interface series.
    if (targets.empty())
        return End();
    // The rows between the first and the last admitted one that are not read.
    const size_t foreign = FReading.Read.back() - FReading.Read.front() + 1 - FReading.Read.size();
    if (!FitTimeout())
        return nullptr;
    Snmp::TCycleOptions options;
    options.Uptime = false;
    options.Columns = FScrape.Columns;
    // A table walk is used only with SNMPv2c or v3, only when the rows are expected in order, and
    // only when TableWalkPays finds enough admitted rows relative to the gaps.
    options.TableWalk = FScrape.Settings->Version != Snmp::TSnmpVersion::snmpV1 && !FScrape.AllowNonIncreasingOids &&
                        Snmp::TableWalkPays(targets.size(), foreign);
    FPlan = std::make_unique<Snmp::TPollPlan>(targets, std::move(unread));
    // The cycle is built on *FPlan. FPlan is declared before FCycle, so it is destroyed after it.
    FCycle = std::make_unique<Snmp::TCycleExchange>(*FPlan, options, FCancelled);
    FPhase = TPhase::Counters;
    return FCycle.get();
}

Snmp::TSnmpExchange* TDeviceScrape::AfterCounters()
{
    // A cycle error counts as a timeout only when the cycle stopped without a cancellation.
    if (!FCycle->Error().empty())
        return End(FCycle->Error(), FCycle->Stopped() && !FCancelled.load());
    if (FCancelled.load())
        return End("Abfrage abgebrochen: der Client hat die Verbindung beendet");
    const std::string fault = FCycle->TableFault();
    // Faults in the counter table are fatal and also discard the cached interfaces.
    if (!fault.empty()) {
        // Interfaces may have come and gone with ifNumber unchanged: the next scrape reads
        // the descriptive columns again.
        FState.Interfaces.reset();
        return End("Tabelle fehlerhaft: " + fault);
    }
    // Columns missing on some interfaces are reported but do not make the device down.
    FReading.MissingColumns = FCycle->MissingColumns();
    FReading.Counters = std::move(FCycle->Results());
    return End();
}

// Call once, after Next has returned null: the reading is moved out. The miss streak grows only on
// a timeout and resets on any other outcome, including errors that are not timeouts. A down
// reading keeps no Read positions.
TDeviceReading TDeviceScrape::Take()
{
    FReading.Requests = FState.Client->RequestsSent() - FSentBefore;
    FState.MissedScrapes = FReading.TimedOut ? FState.MissedScrapes + 1 : 0;
    if (!FReading.Up)
        FReading.Read.clear();
    return std::move(FReading);
}

} // namespace Exporter
