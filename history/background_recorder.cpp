/*
 * One worker thread owns the history store and the recorder. Begin, Record and RecordAlarm only
 * queue a job under FLock and return. The thread takes jobs first and in order, running each
 * unlocked with FBusy set so that Flush waits for it too. Only when the queue is empty does it
 * roll up one due interface, so samples that arrive in the meantime are written between
 * interfaces. Failures and notes go through Report, which passes on only changes.
 */
#include "history/background_recorder.h"

#include "util/ole_date.h"

namespace History {

TBackgroundRecorder::TBackgroundRecorder(std::filesystem::path APath, THistoryStore::TRetention ARetention,
                                         TStatusEvent AOnStatus)
    : FPath(std::move(APath)), FRetention(ARetention), FOnStatus(std::move(AOnStatus)), FThread([this] { Run(); })
{
}

TBackgroundRecorder::~TBackgroundRecorder()
{
    {
        const std::lock_guard lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TBackgroundRecorder::Begin(const std::string& AHost, uint16_t APort, std::vector<TPortSamples> APorts)
{
    {
        const std::lock_guard lock(FLock);
        FJobs.push_back({true, AHost, APort, std::move(APorts), std::nullopt});
    }
    FWake.notify_all();
}

void TBackgroundRecorder::Record(std::vector<TPortSamples> APorts)
{
    {
        const std::lock_guard lock(FLock);
        FJobs.push_back({false, {}, 0, std::move(APorts), std::nullopt});
    }
    FWake.notify_all();
}

void TBackgroundRecorder::RecordAlarm(TRecordedAlarm AAlarm)
{
    {
        const std::lock_guard lock(FLock);
        TJob job;
        job.Alarm = std::move(AAlarm);
        FJobs.push_back(std::move(job));
    }
    FWake.notify_all();
}

void TBackgroundRecorder::Flush()
{
    std::unique_lock lock(FLock);
    FIdle.wait(lock, [&] { return FJobs.empty() && !FBusy; });
}

void TBackgroundRecorder::Run()
{
    std::unique_lock lock(FLock);
    for (;;) {
        // A pending roll-up list keeps the loop going without waiting; otherwise it sleeps until a
        // job arrives or the recorder stops.
        FWake.wait(lock, [&] { return FStop || !FJobs.empty() || !FToRollUp.empty(); });
        if (!FJobs.empty()) {
            TJob job = std::move(FJobs.front());
            FJobs.pop_front();
            FBusy = true;
            lock.unlock();
            Do(job);
            lock.lock();
            FBusy = false;
            // Signalled only with the queue empty and FBusy false, which is the condition Flush
            // waits for.
            if (FJobs.empty())
                FIdle.notify_all();
            continue;
        }
        // What is handed over is written before the end; a roll-up that is due waits for the
        // next run.
        if (FStop)
            return;
        // FToRollUp and FStore belong to this thread alone, so the roll-up runs with the lock
        // released and callers can go on queueing.
        lock.unlock();
        // One interface, then the samples that came meanwhile.
        const int64_t interface = FToRollUp.back();
        FToRollUp.pop_back();
        try {
            FStore->RollUp(interface, Util::NowUnixMs(), FRetention);
            // The minute rows and alarms are pruned once per round, after its last interface.
            if (FToRollUp.empty())
                FStore->PruneMinutes(Util::NowUnixMs(), FRetention);
        } catch (const std::exception& e) {
            Report(e.what());
        }
        lock.lock();
    }
}

bool TBackgroundRecorder::Open()
{
    // After a failure, opening is tried again with each job; once open, the store stays open.
    if (FStore)
        return true;
    try {
        FStore = std::make_unique<THistoryStore>(FPath);
    } catch (const std::exception& e) {
        Report(e.what());
        return false;
    }
    if (!FStore->Damaged().empty())
        FOnStatus("Die Aufzeichnung war beschädigt und wurde beiseitegelegt: " + FStore->Damaged().string(), false);
    return true;
}

void TBackgroundRecorder::Do(TJob& AJob)
{
    if (AJob.Alarm) {
        if (Open()) {
            try {
                FStore->AddAlarm(*AJob.Alarm);
            } catch (const std::exception& e) {
                Report(e.what());
            }
        }
        return;
    }
    if (AJob.Begin) {
        // A Begin replaces the device and drops the old recorder, so the code below builds a new
        // one from this job's interfaces.
        FDevice = {true, AJob.Host, AJob.Port, {}, std::nullopt};
        FRecorder.reset();
    }
    // A recorder that failed to build is tried again with a later job's interfaces; before the
    // first Begin the host is empty and samples are dropped.
    if (!FRecorder && !FDevice.Host.empty() && Open()) {
        try {
            FRecorder = std::make_unique<TRecorder>(*FStore, FDevice.Host, FDevice.Port, AJob.Ports);
        } catch (const std::exception& e) {
            Report(e.what());
        }
    }
    if (!FRecorder)
        return;
    // Record's result is a failure text or "" when writing works; passing "" on clears an earlier
    // failure.
    Report(FRecorder->Record(AJob.Ports));
    const int64_t now = Util::NowUnixMs();
    // FLastRollUp starts at 0, so the first recorded cycle fills the list; after that a new round
    // starts only once the previous one is done and 3,600,000 ms have passed.
    if (FToRollUp.empty() && now - FLastRollUp >= RollUpEveryMs) {
        try {
            FToRollUp = FStore->AllInterfaces();
            FLastRollUp = now;
        } catch (const std::exception& e) {
            Report(e.what());
        }
    }
}

void TBackgroundRecorder::Report(const std::string& AFailure)
{
    // The same reason twice is said once; an empty text after a failure is said with AFailure
    // false, meaning writing works again.
    if (AFailure == FFailure)
        return;
    FFailure = AFailure;
    FOnStatus(AFailure, !AFailure.empty());
}

} // namespace History
