// The recording in a real SQLite file: what goes in comes out across a restart, interfaces keep
// their past under their names, the file is private, and a damaged one is moved aside.
#include "history/history_store.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <sys/stat.h>

using namespace History;

namespace {

// All times in these tests are millisecond offsets from this value.
constexpr int64_t kStart = 1'765'560'000'000;   // 2025-12-12 17:20 UTC, a whole minute, in ms

// Only the permission bits are returned. A failed stat gives 0, so a missing file fails any
// comparison with 0600.
mode_t Mode(const std::string& APath)
{
    struct stat info{};
    return ::stat(APath.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

} // namespace

TEST(HistoryStore, SamplesComeBackAfterARestartByRange)
{
    const TestSupport::TTempDir dir;
    // Neither folder exists yet. The store creates both of them, and the folder must end up with
    // mode 0700.
    const std::string path = dir.File("data/Tarnwell/history.sqlite");
    std::vector<TSample> written;
    int64_t eth0 = 0;
    {
        THistoryStore store(path);
        const int64_t device = *store.Device("Core-SW1", 161, true);
        eth0 = store.Interface(device, "eth0", 1, 1'000'000'000);
        const int64_t eth1 = store.Interface(device, "eth1", 2, 1'000'000'000);
        // Three minutes at 1 s, appended cycle by cycle as a measurement does, and once a
        // batch of 150 s that must be cut into blocks.
        for (int64_t s = 0; s < 180; ++s) {
            const TSample sample{kStart + s * 1000, static_cast<uint64_t>(1'000'000 + s), static_cast<uint64_t>(s)};
            written.push_back(sample);
            // Each cycle appends to two interfaces in one call. eth1 gets constant values, so only
            // eth0's samples are checked.
            const std::vector<TNewSample> cycle = {{eth0, sample}, {eth1, {sample.TimeMs, 7, 7}}};
            store.Append(cycle);
        }
        std::vector<TNewSample> batch;
        for (int64_t s = 180; s < 330; ++s) {
            written.push_back({kStart + s * 1000, 5, 6});
            batch.push_back({eth0, written.back()});
        }
        store.Append(batch);
    }
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(dir.File("data/Tarnwell")), 0700u);

    THistoryStore store(path);
    EXPECT_TRUE(store.Damaged().empty());
    // The lookup passes false, so it does not create a device. It finds the device written as
    // "Core-SW1".
    const std::optional<int64_t> device = store.Device("core-sw1", 161, false);
    ASSERT_TRUE(device) << "the host's letter case does not matter";
    EXPECT_FALSE(store.Device("core-sw1", 1161, false)) << "another port is another device";
    EXPECT_EQ(store.Samples(eth0, kStart, kStart + 330'000), written);
    struct Range { int64_t From; int64_t To; size_t First; size_t Count; };
    // From is inclusive and To is exclusive. For example, +10 s to +20 s yields indexes 10 to 19,
    // and +170.5 s to +250 s yields 171 to 249, which spans both the per-cycle samples and the
    // batch. A range ending exactly at kStart yields nothing, and +329 s onward yields only the
    // last sample.
    for (const Range r : {Range{kStart + 10'000, kStart + 20'000, 10, 10}, Range{kStart + 170'500, kStart + 250'000, 171, 79},
                          Range{kStart - 60'000, kStart, 0, 0}, Range{kStart + 329'000, kStart + 400'000, 329, 1}}) {
        const std::vector<TSample> expected(written.begin() + static_cast<std::ptrdiff_t>(r.First),
                                            written.begin() + static_cast<std::ptrdiff_t>(r.First + r.Count));
        EXPECT_EQ(store.Samples(eth0, r.From, r.To), expected) << r.From - kStart << " to " << r.To - kStart;
    }
}

TEST(HistoryStore, CyclesExtendAMinuteBlockAndASecondWriterLosesNothing)
{
    const TestSupport::TTempDir dir;
    const std::string path = dir.File("history.sqlite");
    THistoryStore store(path);
    const int64_t eth0 = store.Interface(*store.Device("sw", 161, true), "eth0", 1, 0);
    // Two stores on one file append to the same interface by turns (two windows on one device):
    // each finds that the other moved the latest block on and begins a block of its own.
    THistoryStore other(path);
    std::vector<TSample> written;
    for (int64_t s = 0; s < 300; ++s) {
        written.push_back({kStart + s * 1000, static_cast<uint64_t>(s * 1000), 7});
        // The first 200 seconds are written by store alone. After that, the odd seconds go through
        // other.
        const bool byOther = s >= 200 && s % 2 == 1;
        (byOther ? other : store).Append(std::vector<TNewSample>{{eth0, written.back()}});
    }
    EXPECT_EQ(store.Samples(eth0, kStart, kStart + 300'000), written);
    EXPECT_EQ(other.Samples(eth0, kStart, kStart + 300'000), written);
    // Every block starting before +180 s was written by store alone: 180 samples, giving blocks at
    // 0, 60 and 120 s.
    const auto rows = TestSupport::RunProcess({"sqlite3", path, "SELECT count(*) FROM block WHERE start_ms < " +
                                                                   std::to_string(kStart + 180'000)});
    ASSERT_EQ(rows.ExitCode, 0) << rows.Stderr;
    EXPECT_EQ(rows.Stdout, "3\n") << "180 cycles from one writer: three blocks of a minute";
}

TEST(HistoryStore, TwoProgramsOpeningANewFileAtOnceBothGetIt)
{
    // Two measurements started together on a machine that recorded nothing yet: both make the
    // schema, one after the other.
    for (int round = 0; round < 20; ++round) {
        // Each round uses a new folder, so both threads race to create the schema; the 20 rounds
        // repeat that race.
        const TestSupport::TTempDir dir;
        const std::string path = dir.File("history.sqlite");
        // A thread leaves its entry empty on success, so the joined text is empty only if both
        // threads succeeded.
        std::string failures[2];
        std::thread others[2];
        for (int i = 0; i < 2; ++i) {
            others[i] = std::thread([&, i] {
                try {
                    THistoryStore store(path);
                    // Each thread creates a device of its own, so both threads write to the new
                    // file.
                    store.Device("sw" + std::to_string(i), 161, true);
                } catch (const std::exception& e) {
                    failures[i] = e.what();
                }
            });
        }
        for (std::thread& other : others)
            other.join();
        EXPECT_EQ(failures[0] + failures[1], "") << "round " << round;
    }
}

TEST(HistoryStore, ARenumberedInterfaceKeepsItsPastUnderItsName)
{
    const TestSupport::TTempDir dir;
    THistoryStore store(dir.File("history.sqlite"));
    const int64_t device = *store.Device("10.0.0.1", 161, true);
    const int64_t before = store.Interface(device, "ge-0/0/1", 3, 1'000'000'000);
    store.Append(std::vector<TNewSample>{{before, {kStart, 100, 200}}});
    // After the restart the device numbers it 17 and runs it at 10G.
    const int64_t after = store.Interface(device, "ge-0/0/1", 17, 10'000'000'000);
    EXPECT_EQ(after, before);
    store.Append(std::vector<TNewSample>{{after, {kStart + 1000, 300, 400}}});
    const std::vector<TRecordedInterface> interfaces = store.Interfaces(device);
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0].IfIndex, 17);
    EXPECT_EQ(interfaces[0].SpeedBps, 10'000'000'000u);
    // Samples written before and after the renumbering are read back under the one id.
    EXPECT_EQ(store.Samples(after, kStart, kStart + 2000).size(), 2u);
}

TEST(HistoryStore, AFileThatIsNoDatabaseIsMovedAsideAndANewOneMade)
{
    const TestSupport::TTempDir dir;
    const std::string path = dir.File("history.sqlite");
    {
        // 8192 bytes of 'x', which SQLite cannot open as a database.
        std::ofstream garbage(path, std::ios::binary);
        garbage << std::string(8192, 'x');
    }
    THistoryStore store(path);
    // Damaged() gives the path the unusable file was moved to, and is empty when nothing was
    // moved.
    ASSERT_FALSE(store.Damaged().empty());
    std::ifstream moved(store.Damaged(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), std::string(8192, 'x')) << "kept as it was";
    const int64_t device = *store.Device("h", 161, true);
    // The new database created in its place accepts devices, interfaces and samples.
    EXPECT_NO_THROW(store.Append(std::vector<TNewSample>{{store.Interface(device, "lo", 1, 0), {kStart, 1, 1}}}));
}

TEST(HistoryStore, AFileOfTheFirstSchemaKeepsItsMinutes)
{
    // The first release kept a row per minute.
    const TestSupport::TTempDir dir;
    const std::string path = dir.File("history.sqlite");
    // The first schema is built by hand with the sqlite3 tool. It has a row per minute and
    // user_version 1.
    const auto made = TestSupport::RunProcess(
        {"sqlite3", path,
         "CREATE TABLE device (id INTEGER PRIMARY KEY, host TEXT NOT NULL, port INTEGER NOT NULL, UNIQUE (host, port));"
         "CREATE TABLE interface (id INTEGER PRIMARY KEY, device_id INTEGER NOT NULL REFERENCES device (id),"
         " name TEXT NOT NULL, if_index INTEGER NOT NULL, speed INTEGER NOT NULL, UNIQUE (device_id, name));"
         "CREATE TABLE block (interface_id INTEGER NOT NULL, start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL,"
         " data BLOB NOT NULL, PRIMARY KEY (interface_id, start_ms)) WITHOUT ROWID;"
         "CREATE TABLE minute (interface_id INTEGER NOT NULL, minute INTEGER NOT NULL, count INTEGER NOT NULL,"
         " in_sum REAL NOT NULL, in_min INTEGER NOT NULL, in_max INTEGER NOT NULL,"
         " out_sum REAL NOT NULL, out_min INTEGER NOT NULL, out_max INTEGER NOT NULL,"
         " in_bytes REAL NOT NULL, out_bytes REAL NOT NULL, seconds REAL NOT NULL,"
         " PRIMARY KEY (interface_id, minute)) WITHOUT ROWID;"
         "CREATE TABLE rollup (interface_id INTEGER PRIMARY KEY, done_ms INTEGER NOT NULL);"
         "INSERT INTO device VALUES (1, 'r1', 161); INSERT INTO interface VALUES (1, 1, 'wan', 1, 0);"
         "INSERT INTO interface VALUES (2, 1, 'lan', 2, 0);"
         "INSERT INTO minute VALUES (1, 29426040, 60, 6000.5, 10, 900, 60, 1, 1, 750.25, 7.5, 60.0);"
         "INSERT INTO minute VALUES (1, 29426099, 2, 20, 10, 10, 0, 0, 0, 2.5, 0, 2.0);"
         "INSERT INTO minute VALUES (1, 29426100, 1, 8, 8, 8, 8, 8, 8, 1, 1, 1.0);"
         "INSERT INTO minute VALUES (2, 29426041, 1, 5, 5, 5, 5, 5, 5, 1, 1, 1.0);"
         "INSERT INTO rollup VALUES (1, 1765566060000); INSERT INTO rollup VALUES (2, 1765566060000);"
         "PRAGMA user_version = 1;"});
    ASSERT_EQ(made.ExitCode, 0) << made.Stderr;

    THistoryStore store(path);
    // The minute values count minutes since the epoch, so 29426040 × 60000 ms is the start of the
    // hour. Minutes 29426040 and 29426099 of interface 1 fall inside it, while 29426100 falls into
    // the next hour.
    const int64_t from = 29'426'040 * 60'000LL;   // a whole hour
    // The expected values list both sums before the minimums and maximums, unlike the table's
    // column order. For example, out_sum 60 follows in_sum 6000.5 here.
    EXPECT_EQ(store.Minutes(1, from, from + 3'600'000),
              (std::vector<TMinute>{{29'426'040, 60, 6000.5, 60, 10, 900, 1, 1, 750.25, 7.5, 60},
                                    {29'426'099, 2, 20, 0, 10, 10, 0, 0, 2.5, 0, 2}}));
    EXPECT_EQ(store.Minutes(1, from + 3'600'000, from + 3'660'000).size(), 1u) << "the next hour";
    EXPECT_EQ(store.Minutes(2, from, from + 3'600'000).size(), 1u) << "another interface";
    const auto tables = TestSupport::RunProcess({"sqlite3", path, "PRAGMA user_version; SELECT count(*) FROM minute_block;"});
    // Opening the file moves it to user_version 3, with three rows in minute_block.
    EXPECT_EQ(tables.Stdout, "3\n3\n");
}

TEST(HistoryStore, RollUpKeepsTheMinutesExactAndRetentionDeletesOnlyWhatIsDue)
{
    const TestSupport::TTempDir dir;
    THistoryStore store(dir.File("history.sqlite"));
    const int64_t interface = store.Interface(*store.Device("r1", 161, true), "wan", 1, 100'000'000);
    // Ten minutes at 1 s with rates that vary, now and eight days later.
    const auto tenMinutes = [](int64_t AStart) {
        std::vector<TSample> samples;
        for (int64_t s = 0; s < 600; ++s)
            samples.push_back({AStart + s * 1000, static_cast<uint64_t>((s * 7919) % 100'000'000), static_cast<uint64_t>(s)});
        return samples;
    };
    const int64_t day = 86'400'000;
    const int64_t recent = kStart + 8 * day;
    std::vector<TNewSample> all;
    for (const int64_t start : {kStart, recent}) {
        for (const TSample& sample : tenMinutes(start))
            all.push_back({interface, sample});
    }
    store.Append(all);
    const std::vector<TMinute> before = store.Minutes(interface, kStart, kStart + 600'000);
    // Minutes can be queried before RollUp is called, and they match RollUpMinutes computed from
    // the same samples.
    ASSERT_EQ(before, RollUpMinutes(tenMinutes(kStart))) << "from the samples before the roll-up";
    ASSERT_EQ(before.size(), 10u);

    // At "now", the older ten minutes are eight days old and the recent ones twenty minutes old.
    store.RollUp(recent + 20 * 60'000, {});
    EXPECT_TRUE(store.Samples(interface, kStart, kStart + 600'000).empty()) << "raw beyond 7 days goes";
    EXPECT_EQ(store.Minutes(interface, kStart, kStart + 600'000), before) << "its minutes stay exact";
    EXPECT_EQ(store.Samples(interface, recent, recent + 600'000), tenMinutes(recent)) << "raw within 7 days stays";
    EXPECT_EQ(store.Minutes(interface, recent, recent + 600'000), RollUpMinutes(tenMinutes(recent)));

    // Now the older minutes are 401 days old and the recent ones 393 days old.
    store.RollUp(kStart + 401 * day, {});
    EXPECT_TRUE(store.Minutes(interface, kStart, kStart + 600'000).empty()) << "minutes beyond 400 days go";
    EXPECT_EQ(store.Minutes(interface, recent, recent + 600'000).size(), 10u) << "393 days old: kept";
}

TEST(HistoryStore, AlarmsComeBackNewestLastAndGoWithTheMinutes)
{
    const TestSupport::TTempDir dir;
    const std::string path = dir.File("history.sqlite");
    const std::vector<TRecordedAlarm> alarms = {
        {kStart, "core-sw1 (10.0.0.1)", "Gi1/0/1", "Interface ist down"},
        {kStart + 1000, "core-sw1 (10.0.0.1)", "", "Gerät antwortet nicht"},
        {kStart + 1000, "router", "wan", "Fehler steigen (3 neue)"},
        {kStart + 86'400'000, "router", "wan", "Auslastung über 80 % seit 30 s"},
    };
    {
        THistoryStore store(path);
        for (const TRecordedAlarm& alarm : alarms)
            store.AddAlarm(alarm);
    }
    THistoryStore store(path);
    EXPECT_EQ(store.Alarms(kStart, 10), alarms) << "after a restart, oldest first";
    // Counted from kStart + 1 ms there are three alarms. A limit of 2 keeps the newest two, still
    // oldest first.
    EXPECT_EQ(store.Alarms(kStart + 1, 2), (std::vector<TRecordedAlarm>{alarms[2], alarms[3]})) << "the newest of the limit";

    THistoryStore::TRetention retention;
    // With one day of retention and now at kStart + 1 day + 500 ms, the cutoff is kStart + 500.
    // That removes only the alarm at kStart and keeps the one at kStart + 1000.
    retention.MinuteMs = 86'400'000;
    store.PruneMinutes(kStart + 86'400'000 + 500, retention);
    EXPECT_EQ(store.Alarms(0, 10), (std::vector<TRecordedAlarm>{alarms[1], alarms[2], alarms[3]}));
}
