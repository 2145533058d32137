// The recording on its own thread, against a real SQLite file: what a measurement hands over
// is written, a full disk (a small tmpfs) is said once and loses nothing, and writing resumes
// by itself.
#include "history/background_recorder.h"
#include "tests/support/process.h"
#include "util/ole_date.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace History;

namespace {

// The recorder's messages as they came.
struct TMessages {
    std::mutex Lock;
    std::vector<std::pair<std::string, bool>> List;
    TBackgroundRecorder::TStatusEvent Event()
    {
        return [this](const std::string& AMessage, bool AFailure) {
            const std::lock_guard lock(Lock);
            List.emplace_back(AMessage, AFailure);
        };
    }
    std::vector<std::pair<std::string, bool>> Taken()
    {
        const std::lock_guard lock(Lock);
        return std::exchange(List, {});
    }
};

// An hour ago: what the test records is within the time raw samples are kept (the roll-up that
// runs with the first cycle deletes older ones).
double AnHourAgo()
{
    return Util::NowOleDate() - 1.0 / 24;
}

// Interfaces eth0 … with ASamples each, a second apart after ATime (OLE date).
std::vector<TPortSamples> Cycle(int32_t APorts, int32_t ASamples, double& ATime)
{
    std::vector<TPortSamples> ports;
    for (int32_t p = 0; p < APorts; ++p)
        ports.push_back({"eth" + std::to_string(p), p + 1, 1'000'000'000, false, {}});
    for (int32_t s = 0; s < ASamples; ++s) {
        ATime += 1.0 / 86'400;
        for (TPortSamples& port : ports)
            port.Samples.push_back({ATime, 1e6 + port.IfIndex, 2e6});
    }
    return ports;
}

size_t Recorded(const std::string& APath, int32_t APorts)
{
    THistoryStore store(APath);
    const std::optional<int64_t> device = store.Device("sw1", 161, false);
    size_t count = 0;
    for (const TRecordedInterface& interface : device ? store.Interfaces(*device) : std::vector<TRecordedInterface>{})
        count += interface.IfIndex <= APorts ? store.Samples(interface.Id, 0, INT64_MAX).size() : 0;
    return count;
}

} // namespace

// A small tmpfs of its own, in a mount namespace of the test's own; empty where that cannot
// be (not root).
std::string SmallDisk(const std::string& AFolder)
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tarnwell-test", AFolder.c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0)
        return {};
    return AFolder;
}

// Fills the file system of AFile to the last block.
void FillUp(const std::string& AFile)
{
    const int fd = ::open(AFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

TEST(BackgroundRecorder, AFullDiskIsSaidOnceLosesNothingAndWritingResumes)
{
    const TestSupport::TTempDir dir;
    const std::string disk = SmallDisk(dir.Path());
    if (disk.empty())
        GTEST_SKIP() << "needs root for a small file system of its own";
    const std::string path = disk + "/history.sqlite";
    TMessages messages;
    double time = AnHourAgo();
    size_t handedOver = 0;
    {
        TBackgroundRecorder recorder(path, {}, messages.Event());
        recorder.Begin("sw1", 161, Cycle(20, 0, time));
        for (int32_t c = 0; c < 5; ++c)
            recorder.Record(Cycle(20, 1, time));
        recorder.Flush();
        EXPECT_TRUE(messages.Taken().empty()) << "nothing to say while it writes";
        handedOver += 5 * 20;

        // The disk full: a batch that needs more room fails, and so do the cycles after it,
        // which it waits with; said once.
        FillUp(disk + "/filler");
        recorder.Record(Cycle(20, 300, time));
        for (int32_t c = 0; c < 3; ++c)
            recorder.Record(Cycle(20, 1, time));
        recorder.Flush();
        handedOver += 300 * 20 + 3 * 20;
        EXPECT_EQ(messages.Taken(),
                  (std::vector<std::pair<std::string, bool>>{{"Kein Speicherplatz mehr auf dem Datenträger", true}}));

        // Room again: the next cycle writes all that waited.
        std::filesystem::remove(disk + "/filler");
        recorder.Record(Cycle(20, 1, time));
        recorder.Flush();
        handedOver += 20;
        EXPECT_EQ(messages.Taken(), (std::vector<std::pair<std::string, bool>>{{"", false}}));
    }
    EXPECT_EQ(Recorded(path, 20), handedOver);
}

TEST(BackgroundRecorder, AFolderThatCannotHoldTheDatabaseIsSaidOnce)
{
    const TestSupport::TTempDir dir;
    TestSupport::WriteTextFile(dir.File("file"), "not a folder");
    TMessages messages;
    double time = AnHourAgo();
    {
        TBackgroundRecorder recorder(dir.File("file/history.sqlite"), {}, messages.Event());
        recorder.Begin("sw1", 161, Cycle(2, 0, time));
        for (int32_t c = 0; c < 3; ++c)
            recorder.Record(Cycle(2, 1, time));
        recorder.Flush();
    }
    const auto said = messages.Taken();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].second);
    EXPECT_EQ(said[0].first, "Der Ordner der Aufzeichnung \"" + dir.File("file") + "\" kann nicht angelegt werden: Ein Teil des Pfades ist kein Ordner");
}
