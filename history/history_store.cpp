/*
 * Keeps recorded traffic in SQLite: devices and their interfaces, raw samples packed into blocks
 * of at most kMaxBlockMs per interface, 1-minute summaries packed by the hour, roll-up progress
 * per interface, and alarms. The constructor creates a private file, opens it in WAL mode and
 * brings the schema up to date in one transaction; a damaged database is moved aside and a new one
 * started. Append writes samples, extending the latest block of each interface that this store
 * wrote. RollUp turns samples past the lag into minute rows, a day per transaction, then deletes
 * expired raw blocks. Minutes and Samples read ranges back, joining rolled-up and not yet
 * rolled-up data.
 */
#include "history/history_store.h"

#include "history/minute_block.h"
#include "history/minute_rollup.h"

#include "app/user_paths.h"
#include "util/file_error_text.h"
#include "util/text_util.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace History {

namespace {

// The order used to sort samples by time; with stable_sort, samples with equal times keep the
// order they came in.
bool ByTime(const TSample& A, const TSample& B)
{
    return A.TimeMs < B.TimeMs;
}

// A block never spans more than this: a range read starts this much before its start.
constexpr int64_t kMaxBlockMs = 60'000;


// What went wrong, in German where a user can do something about it.
std::runtime_error Failure(sqlite3* ADb)
{
    switch (sqlite3_errcode(ADb) & 0xFF) {   // the primary code of an extended one
    case SQLITE_FULL: return std::runtime_error("Kein Speicherplatz mehr auf dem Datenträger");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return std::runtime_error("Die Aufzeichnung ist von einem anderen Programm gesperrt");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return std::runtime_error("Die Aufzeichnung kann nicht geschrieben werden (Zugriff verweigert)");
    // Input/output failures name the operating system's reason where SQLite kept one.
    case SQLITE_IOERR: {
        const int error = sqlite3_system_errno(ADb);
        return std::runtime_error(error != 0 ? "Die Aufzeichnung kann nicht geschrieben werden: " + Util::FileErrorText(error)
                                             : std::string("Ein-/Ausgabefehler beim Schreiben der Aufzeichnung"));
    }
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return std::runtime_error("Die Aufzeichnung ist beschädigt");
    // Codes a user cannot act on keep SQLite's own message.
    default: return std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(ADb));
    }
}

// A prepared statement, finalised when it goes.
class TStatement {
public:
    TStatement(sqlite3* ADb, const char* ASql) : FDb(ADb)
    {
        // A length of -1 makes SQLite read up to the terminating zero.
        if (sqlite3_prepare_v2(ADb, ASql, -1, &FStmt, nullptr) != SQLITE_OK)
            throw Failure(ADb);
    }
    ~TStatement() { sqlite3_finalize(FStmt); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    // The setters return the statement so bindings can be chained; their result codes are not
    // checked.
    TStatement& Bind(int AIndex, int64_t AValue)
    {
        sqlite3_bind_int64(FStmt, AIndex, AValue);
        return *this;
    }
    TStatement& BindReal(int AIndex, double AValue)
    {
        sqlite3_bind_double(FStmt, AIndex, AValue);
        return *this;
    }
    TStatement& Bind(int AIndex, const std::string& AText)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go before Step runs.
        sqlite3_bind_text(FStmt, AIndex, AText.data(), static_cast<int>(AText.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStatement& BindBlob(int AIndex, const std::string& AData)
    {
        sqlite3_bind_blob(FStmt, AIndex, AData.data(), static_cast<int>(AData.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is there.
    bool Step()
    {
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW)
            return true;
        // Every code other than ROW and DONE becomes an exception, so a failing INSERT or UPDATE
        // throws from Step.
        if (rc != SQLITE_DONE)
            throw Failure(FDb);
        return false;
    }
    void Reset()
    {
        // Clearing as well as resetting lets a statement be reused in a loop with fresh values, as
        // Append and PackMinuteRows do.
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
    }
    int64_t Int(int AColumn) const { return sqlite3_column_int64(FStmt, AColumn); }
    double Real(int AColumn) const { return sqlite3_column_double(FStmt, AColumn); }
    sqlite3_stmt* Get() const { return FStmt; }
    std::string Text(int AColumn) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, AColumn));
        // A NULL column gives empty text; the length comes from sqlite3_column_bytes, so zero
        // bytes inside the text are kept.
        return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(FStmt, AColumn))) : "";
    }
    std::string_view Blob(int AColumn) const
    {
        // The view points into SQLite's memory and is valid only until the statement steps or
        // resets again; callers decode it before that.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(FStmt, AColumn));
        return data != nullptr ? std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(FStmt, AColumn)))
                               : std::string_view();
    }

private:
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
};

// The hour a minute belongs to, counted from 1970.
int64_t HourOf(int64_t AMinute)
{
    // C++ division truncates toward zero, so negative minutes are shifted first: minute -1 gives
    // (-60)/60 = -1 rather than 0, while minutes 59 and 60 give hours 0 and 1.
    return AMinute >= 0 ? AMinute / 60 : (AMinute - 59) / 60;
}

// Schema 2 keeps the 1-minute rows of an interface packed by the hour: the rows of schema 1
// move into blocks.
void PackMinuteRows(sqlite3* ADb)
{
    {
        // Ordered by interface, then minute, so the rows of each hour arrive together.
        TStatement select(ADb, "SELECT interface_id, minute, count, in_sum, in_min, in_max, out_sum, out_min, out_max,"
                               " in_bytes, out_bytes, seconds FROM minute ORDER BY interface_id, minute");
        TStatement insert(ADb, "INSERT INTO minute_block (interface_id, hour, data) VALUES (?, ?, ?)");
        std::vector<TMinute> hour;
        // The first row always triggers flush, which does nothing while hour is still empty.
        int64_t interface = 0;
        const auto flush = [&] {
            if (hour.empty())
                return;
            // The hour's first minute is the base the encoding works from; for example, minute 125
            // belongs to hour 2, whose base is 120, and the row is stored with hour 2.
            const int64_t first = HourOf(hour.front().Minute) * 60;
            insert.Bind(1, interface).Bind(2, first / 60).BindBlob(3, EncodeMinutes(first, hour)).Step();
            insert.Reset();
            hour.clear();
        };
        while (select.Step()) {
            TMinute m;
            m.Minute = select.Int(1);
            // A block is written whenever the interface or the hour changes, before the new row is
            // added.
            if (select.Int(0) != interface || (!hour.empty() && HourOf(m.Minute) != HourOf(hour.front().Minute)))
                flush();
            interface = select.Int(0);
            m.Count = select.Int(2);
            m.InSum = select.Real(3);
            m.InMin = static_cast<uint64_t>(select.Int(4));
            m.InMax = static_cast<uint64_t>(select.Int(5));
            m.OutSum = select.Real(6);
            m.OutMin = static_cast<uint64_t>(select.Int(7));
            m.OutMax = static_cast<uint64_t>(select.Int(8));
            m.InBytes = select.Real(9);
            m.OutBytes = select.Real(10);
            m.Seconds = select.Real(11);
            hour.push_back(m);
        }
        flush();
    }   // the rows are read to the end before their table goes
    if (sqlite3_exec(ADb, "DROP TABLE minute", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Failure(ADb);
}

// The schema of each version, applied in order to a database of the version before: its
// statements, then a conversion of what the version before left (in the same transaction).
struct TMigration {
    const char* Sql;
    void (*Convert)(sqlite3* ADb) = nullptr;
};
// Entry v takes a database from version v to v+1, so user_version counts how many entries have
// been applied.
const TMigration kMigrations[] = {
    // 1: devices, their interfaces by name, raw samples in blocks, 1-minute rows.
    {"CREATE TABLE device (id INTEGER PRIMARY KEY, host TEXT NOT NULL, port INTEGER NOT NULL,"
     " UNIQUE (host, port));"
     "CREATE TABLE interface (id INTEGER PRIMARY KEY, device_id INTEGER NOT NULL REFERENCES device (id),"
     " name TEXT NOT NULL, if_index INTEGER NOT NULL, speed INTEGER NOT NULL, UNIQUE (device_id, name));"
     "CREATE TABLE block (interface_id INTEGER NOT NULL, start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL,"
     " data BLOB NOT NULL, PRIMARY KEY (interface_id, start_ms)) WITHOUT ROWID;"
     "CREATE TABLE minute (interface_id INTEGER NOT NULL, minute INTEGER NOT NULL, count INTEGER NOT NULL,"
     " in_sum REAL NOT NULL, in_min INTEGER NOT NULL, in_max INTEGER NOT NULL,"
     " out_sum REAL NOT NULL, out_min INTEGER NOT NULL, out_max INTEGER NOT NULL,"
     " in_bytes REAL NOT NULL, out_bytes REAL NOT NULL, seconds REAL NOT NULL,"
     " PRIMARY KEY (interface_id, minute)) WITHOUT ROWID;"
     "CREATE TABLE rollup (interface_id INTEGER PRIMARY KEY, done_ms INTEGER NOT NULL);"},
    // 2: the 1-minute rows packed by the hour (see EncodeMinutes).
    {"CREATE TABLE minute_block (interface_id INTEGER NOT NULL, hour INTEGER NOT NULL, data BLOB NOT NULL,"
     " PRIMARY KEY (interface_id, hour)) WITHOUT ROWID;",
     &PackMinuteRows},
    // 3: the alarms.
    {"CREATE TABLE alarm (time_ms INTEGER NOT NULL, device TEXT NOT NULL, interface TEXT NOT NULL,"
     " text TEXT NOT NULL);"
     "CREATE INDEX alarm_time ON alarm (time_ms);"},
};
// Migrate reads kMigrations up to SchemaVersion - 1, so there must be one entry per version.
static_assert(std::size(kMigrations) == THistoryStore::SchemaVersion);

// A file nobody else may read, made before SQLite opens it: its journal files take its mode.
void MakePrivateFile(const std::filesystem::path& APath)
{
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and the 0600 mode is used
    // only when the file is created.
    const int fd = ::open(APath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        throw std::runtime_error("Die Aufzeichnung \"" + APath.string() + "\" kann nicht angelegt werden: " +
                                 Util::FileErrorText(errno));
    }
    ::fchmod(fd, 0600);
    ::close(fd);
}

bool IsDamage(int ACode)
{
    const int primary = ACode & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

} // namespace

std::filesystem::path THistoryStore::DefaultPath()
{
    // The store's file sits in the user's data folder; the constructor creates the folders above
    // it.
    return App::UserDataDir() / "Tarnwell" / "history.sqlite";
}

std::unique_ptr<THistoryStore> THistoryStore::OpenRecorded()
{
    const std::filesystem::path path = DefaultPath();
    // Returns null when nothing was ever recorded, so reading history never creates the file.
    return std::filesystem::exists(path) ? std::make_unique<THistoryStore>(path) : nullptr;
}

THistoryStore::THistoryStore(const std::filesystem::path& APath)
{
    try {
        // A failure is reported in German with the operating system's reason.
        App::CreatePrivateDirectories(APath.parent_path());
    } catch (const std::system_error& e) {
        throw std::runtime_error("Der Ordner der Aufzeichnung \"" + APath.parent_path().string() +
                                 "\" kann nicht angelegt werden: " + Util::FileErrorText(e.code().value()));
    }
    try {
        Open(APath);
    } catch (const EDamaged&) {
        // Moved aside, never deleted: the user may still want what it held.
        sqlite3_close(FDb);
        // The failed handle is closed and cleared so the second Open starts with a fresh one.
        FDb = nullptr;
        const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
        // The file is renamed with the seconds since 1970 added, as in
        // history.sqlite.damaged-<seconds>.
        FDamaged = APath.string() + ".damaged-" + std::to_string(stamp);
        std::error_code error;
        // Errors are swallowed through error; the WAL and shared-memory files are removed so the
        // new database does not take up the old log.
        std::filesystem::rename(APath, FDamaged, error);
        for (const char* suffix : {"-wal", "-shm"})
            std::filesystem::remove(APath.string() + suffix, error);
        // A failure on the second attempt leaves the constructor.
        Open(APath);
    }
}

THistoryStore::~THistoryStore()
{
    sqlite3_close(FDb);
}

void THistoryStore::Open(const std::filesystem::path& APath)
{
    MakePrivateFile(APath);
    // No create flag is needed because MakePrivateFile has made the file; NOFOLLOW matches its
    // refusal of links.
    const int rc = sqlite3_open_v2(APath.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        // When opening fails, SQLite may still hand back a handle carrying the message; without
        // one, the code's text is used.
        const std::string message = FDb != nullptr ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
        throw std::runtime_error("Die Aufzeichnung \"" + APath.string() + "\" kann nicht geöffnet werden: " + message);
    }
    // Extended codes keep finer detail for IsDamage; Failure masks them down to the primary code.
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    try {
        // Switching a new file to the write-ahead log takes it for a moment, and another
        // program opening it at the same time is told it is busy without waiting.
        for (int waited = 0;; waited += 20) {
            // Retried every 20 ms while the database is busy, until about BusyTimeoutMs have
            // passed.
            if (sqlite3_exec(FDb, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK)
                break;
            if ((sqlite3_errcode(FDb) & 0xFF) != SQLITE_BUSY || waited >= BusyTimeoutMs)
                throw Failure(FDb);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // In WAL mode a commit survives the process being killed; only a power cut may cost
        // the last commits.
        Execute("PRAGMA synchronous = NORMAL");
        Execute("PRAGMA foreign_keys = ON");
        Migrate();
    } catch (const std::runtime_error&) {
        // Any runtime error whose last SQLite code is CORRUPT or NOTADB becomes EDamaged, which
        // the constructor answers by moving the file aside.
        if (IsDamage(sqlite3_extended_errcode(FDb)))
            throw EDamaged();
        throw;
    }
}

int64_t THistoryStore::UserVersion()
{
    // Done with before a migration drops a table.
    TStatement version(FDb, "PRAGMA user_version");
    version.Step();
    return version.Int(0);
}

void THistoryStore::Migrate()
{
    // When the schema is current, no write lock is taken.
    if (UserVersion() == SchemaVersion)
        return;
    // Asked again once the write lock is held: another program may have brought the schema up
    // to date meanwhile.
    Execute("BEGIN IMMEDIATE");
    try {
        const int64_t current = UserVersion();
        // A newer database is refused, not downgraded.
        if (current > SchemaVersion)
            throw std::runtime_error("Die Aufzeichnung stammt von einer neueren Version des Programms");
        // For example, a version-1 database runs entries 1 (minute_block and packing) and 2
        // (alarm), then user_version is set to 3.
        for (int64_t v = current; v < SchemaVersion; ++v) {
            Execute(kMigrations[v].Sql);
            if (kMigrations[v].Convert != nullptr)
                kMigrations[v].Convert(FDb);
        }
        Execute(("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
        Execute("COMMIT");
    } catch (...) {
        // The rollback also undoes any user_version change, so a failed step is run again in full
        // next time.
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void THistoryStore::Execute(const char* ASql)
{
    if (sqlite3_exec(FDb, ASql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Failure(FDb);
}

std::optional<int64_t> THistoryStore::Device(const std::string& AHost, uint16_t APort, bool AMake)
{
    // The host is lowered to ASCII lower case so that the same device written in different cases
    // maps to one row; the port is part of the key.
    const std::string host = Util::AsciiLower(AHost);
    TStatement find(FDb, "SELECT id FROM device WHERE host = ? AND port = ?");
    find.Bind(1, host).Bind(2, int64_t{APort});
    if (find.Step())
        return find.Int(0);
    if (!AMake)
        return std::nullopt;
    TStatement insert(FDb, "INSERT INTO device (host, port) VALUES (?, ?)");
    insert.Bind(1, host).Bind(2, int64_t{APort}).Step();
    // The id of the row just inserted.
    return sqlite3_last_insert_rowid(FDb);
}

int64_t THistoryStore::Interface(int64_t ADevice, const std::string& AName, int32_t AIfIndex, uint64_t ASpeedBps)
{
    // An upsert keeps the interface's id across changes of index or speed, and RETURNING gives the
    // id whether the row was new or updated.
    TStatement upsert(FDb, "INSERT INTO interface (device_id, name, if_index, speed) VALUES (?, ?, ?, ?)"
                           " ON CONFLICT (device_id, name) DO UPDATE SET if_index = excluded.if_index,"
                           " speed = excluded.speed RETURNING id");
    upsert.Bind(1, ADevice).Bind(2, AName).Bind(3, int64_t{AIfIndex}).Bind(4, static_cast<int64_t>(ASpeedBps));
    if (!upsert.Step())
        throw std::runtime_error("interface not stored");
    const int64_t id = upsert.Int(0);
    // The statement is stepped to its end so that it completes.
    while (upsert.Step()) {
    }
    return id;
}

std::vector<TRecordedInterface> THistoryStore::Interfaces(int64_t ADevice)
{
    TStatement select(FDb, "SELECT id, name, if_index, speed FROM interface WHERE device_id = ? ORDER BY if_index, name");
    select.Bind(1, ADevice);
    std::vector<TRecordedInterface> interfaces;
    while (select.Step()) {
        interfaces.push_back({select.Int(0), select.Text(1), static_cast<int32_t>(select.Int(2)),
                              static_cast<uint64_t>(select.Int(3))});
    }
    return interfaces;
}

void THistoryStore::Append(std::span<const TNewSample> ASamples)
{
    // No samples means no transaction is opened.
    if (ASamples.empty())
        return;
    // Per interface its samples, cut into blocks of at most kMaxBlockMs.
    std::map<int64_t, std::vector<TSample>> byInterface;
    // The std::map visits interfaces in id order.
    for (const TNewSample& sample : ASamples)
        byInterface[sample.Interface].push_back(sample.Sample);
    // A sample the measurement settled late may come after younger ones.
    for (auto& [interface, samples] : byInterface) {
        if (!std::is_sorted(samples.begin(), samples.end(), ByTime))
            std::stable_sort(samples.begin(), samples.end(), ByTime);
    }
    // The blocks as they stand after this transaction; taken over only once it is committed.
    std::map<int64_t, TOpenBlock> opened;
    Execute("BEGIN IMMEDIATE");
    try {
        // OR IGNORE leaves an existing block with the same start as it is.
        TStatement insert(FDb, "INSERT OR IGNORE INTO block (interface_id, start_ms, end_ms, data) VALUES (?, ?, ?, ?)");
        TStatement extend(FDb, "UPDATE block SET end_ms = ?, data = ? WHERE interface_id = ? AND start_ms = ?"
                               " AND end_ms = ?");
        for (const auto& [interface, samples] : byInterface) {
            const auto open = FOpenBlocks.find(interface);
            // A copy, so FOpenBlocks stays unchanged if the transaction rolls back.
            TOpenBlock block = open != FOpenBlocks.end() ? open->second : TOpenBlock{};
            for (size_t first = 0; first < samples.size();) {
                // The interface's latest block goes on while it is short enough: a cycle adds a
                // sample, not a row. (It was written by this store; where another one wrote to
                // it since, its end no longer matches and a new block begins.)
                const bool extends = !block.Data.empty() && samples[first].TimeMs >= block.EndMs &&
                                     samples[first].TimeMs - block.StartMs < kMaxBlockMs;
                // The block's start limits how many samples may join it.
                const int64_t start = extends ? block.StartMs : samples[first].TimeMs;
                size_t end = first + 1;
                // For example, a new block with samples at 10,000, 40,000, 69,999 and 70,000 ms
                // takes the first three, which lie less than 60,000 ms after its start; 70,000
                // begins the next pass.
                while (end < samples.size() && samples[end].TimeMs - start < kMaxBlockMs)
                    ++end;
                const std::span<const TSample> part(samples.data() + first, end - first);
                bool written = false;
                if (extends) {
                    // The new samples are encoded against the block's current end and appended to
                    // its data; the UPDATE matches only while end_ms is still that end.
                    std::string data = block.Data + EncodeBlock(block.EndMs, part);
                    extend.Bind(1, part.back().TimeMs).BindBlob(2, data).Bind(3, interface).Bind(4, block.StartMs);
                    extend.Bind(5, block.EndMs).Step();
                    extend.Reset();
                    // No changed row means another writer moved the block's end, so a new block is
                    // inserted instead.
                    written = sqlite3_changes(FDb) == 1;
                    if (written)
                        block = {block.StartMs, part.back().TimeMs, std::move(data)};
                }
                if (!written) {
                    std::string data = EncodeBlock(part.front().TimeMs, part);
                    insert.Bind(1, interface).Bind(2, part.front().TimeMs).Bind(3, part.back().TimeMs);
                    insert.BindBlob(4, data);
                    insert.Step();
                    insert.Reset();
                    // Either way the block just written becomes the latest one, which the
                    // interface's next part may extend.
                    block = {part.front().TimeMs, part.back().TimeMs, std::move(data)};
                }
                first = end;
            }
            opened[interface] = std::move(block);
        }
        Execute("COMMIT");
    } catch (...) {
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // FOpenBlocks changes only after the commit succeeded.
    for (auto& [interface, block] : opened)
        FOpenBlocks[interface] = std::move(block);
}

std::optional<int64_t> THistoryStore::RolledUpTo(int64_t AInterface)
{
    TStatement select(FDb, "SELECT done_ms FROM rollup WHERE interface_id = ?");
    select.Bind(1, AInterface);
    // nullopt when the interface has never been rolled up.
    return select.Step() ? std::optional<int64_t>(select.Int(0)) : std::nullopt;
}

std::vector<int64_t> THistoryStore::AllInterfaces()
{
    std::vector<int64_t> interfaces;
    TStatement select(FDb, "SELECT id FROM interface ORDER BY id");
    while (select.Step())
        interfaces.push_back(select.Int(0));
    return interfaces;
}

void THistoryStore::RollUp(int64_t ANowMs, const TRetention& ARetention)
{
    // Rolls up every interface, then prunes once at the end.
    for (const int64_t interface : AllInterfaces())
        RollUp(interface, ANowMs, ARetention);
    PruneMinutes(ANowMs, ARetention);
}

void THistoryStore::RollUp(int64_t AInterface, int64_t ANowMs, const TRetention& ARetention)
{
    // Whole minutes that late samples can no longer reach.
    const int64_t until = (ANowMs - RollUpLagMs) / 60'000 * 60'000;
    std::optional<int64_t> done = RolledUpTo(AInterface);
    if (!done) {
        TStatement first(FDb, "SELECT min(start_ms) FROM block WHERE interface_id = ?");
        first.Bind(1, AInterface);
        // An interface with neither progress nor blocks has nothing to roll up, and pruning is
        // skipped too.
        if (!first.Step() || sqlite3_column_type(first.Get(), 0) == SQLITE_NULL)
            return;
        // The first block's start, cut down to its minute.
        done = first.Int(0) / 60'000 * 60'000;
    }
    // A day per transaction: recording waits for none of them long.
    while (*done < until) {
        // At most one day past done, and never past until.
        const int64_t end = std::min(until, *done + 86'400'000);
        // The samples are read and summarised before the transaction, so the write lock covers
        // only the writing.
        const std::vector<TMinute> minutes = RollUpMinutes(Samples(AInterface, *done, end));
        Execute("BEGIN IMMEDIATE");
        try {
            TStatement existing(FDb, "SELECT data FROM minute_block WHERE interface_id = ? AND hour = ?");
            TStatement insert(FDb, "INSERT OR REPLACE INTO minute_block (interface_id, hour, data) VALUES (?, ?, ?)");
            for (size_t first = 0; first < minutes.size();) {
                // One hour: added to what an earlier roll-up left of it.
                const int64_t hour = HourOf(minutes[first].Minute);
                size_t last = first;
                // Collects the run of minutes that belong to the same hour.
                while (last < minutes.size() && HourOf(minutes[last].Minute) == hour)
                    ++last;
                std::vector<TMinute> merged;
                existing.Bind(1, AInterface).Bind(2, hour);
                if (existing.Step())
                    merged = DecodeMinutes(hour * 60, existing.Blob(0));
                existing.Reset();
                // Rows from this run's first minute on are replaced and earlier rows kept; for
                // example, an hour holding minutes 0 to 29 from an earlier roll-up plus new rows
                // 30 to 59 ends up with rows 0 to 59.
                std::erase_if(merged, [&](const TMinute& AOld) { return AOld.Minute >= minutes[first].Minute; });
                merged.insert(merged.end(), minutes.begin() + static_cast<std::ptrdiff_t>(first),
                              minutes.begin() + static_cast<std::ptrdiff_t>(last));
                insert.Bind(1, AInterface).Bind(2, hour).BindBlob(3, EncodeMinutes(hour * 60, merged)).Step();
                insert.Reset();
                first = last;
            }
            TStatement mark(FDb, "INSERT OR REPLACE INTO rollup (interface_id, done_ms) VALUES (?, ?)");
            // Progress is written in the same transaction as the rows, so after a crash the whole
            // day is rolled up again.
            mark.Bind(1, AInterface).Bind(2, end).Step();
            Execute("COMMIT");
        } catch (...) {
            sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        done = end;
    }
    // Raw samples beyond their keeping time go once their minutes are rolled up.
    TStatement prune(FDb, "DELETE FROM block WHERE interface_id = ? AND end_ms < ?");
    // Only blocks that end before both the rolled-up point and the keeping limit go, so samples
    // not yet rolled up stay even when they are old.
    prune.Bind(1, AInterface).Bind(2, std::min(*done, ANowMs - ARetention.RawMs)).Step();
}

void THistoryStore::PruneMinutes(int64_t ANowMs, const TRetention& ARetention)
{
    // Whole hours past their keeping time.
    TStatement prune(FDb, "DELETE FROM minute_block WHERE hour < ?");
    // The cut-off minute is turned into its hour, and only hours before it are deleted, so the
    // hour holding the cut-off is kept whole.
    prune.Bind(1, HourOf((ANowMs - ARetention.MinuteMs) / 60'000)).Step();
    TStatement alarms(FDb, "DELETE FROM alarm WHERE time_ms < ?");
    // Alarms are kept as long as the minute rows.
    alarms.Bind(1, ANowMs - ARetention.MinuteMs).Step();
}

void THistoryStore::AddAlarm(const TRecordedAlarm& AAlarm)
{
    TStatement insert(FDb, "INSERT INTO alarm (time_ms, device, interface, text) VALUES (?, ?, ?, ?)");
    insert.Bind(1, AAlarm.TimeMs).Bind(2, AAlarm.Device).Bind(3, AAlarm.Interface).Bind(4, AAlarm.Text).Step();
}

std::vector<TRecordedAlarm> THistoryStore::Alarms(int64_t AFromMs, size_t ALimit)
{
    TStatement select(FDb, "SELECT time_ms, device, interface, text FROM alarm WHERE time_ms >= ?"
                           " ORDER BY time_ms DESC, rowid DESC LIMIT ?");
    select.Bind(1, AFromMs).Bind(2, static_cast<int64_t>(ALimit));
    std::vector<TRecordedAlarm> alarms;
    while (select.Step())
        alarms.push_back({select.Int(0), select.Text(1), select.Text(2), select.Text(3)});
    std::reverse(alarms.begin(), alarms.end());
    return alarms;
}

std::vector<TMinute> THistoryStore::Minutes(int64_t AInterface, int64_t AFromMs, int64_t AToMs)
{
    // Without a roll-up the rolled-up part is empty and every minute comes from raw samples.
    const int64_t done = RolledUpTo(AInterface).value_or(INT64_MIN);
    // Rounded up to a whole minute: AFromMs of 90,000 gives minute 2.
    const auto firstMinute = (AFromMs + 59'999) / 60'000;
    const int64_t rolledEnd = std::min(AToMs, done);
    // Rounded down, so only minutes that end before rolledEnd come from the rows.
    const int64_t endMinute = rolledEnd / 60'000;
    std::vector<TMinute> minutes;
    if (firstMinute < endMinute) {
        TStatement select(FDb, "SELECT hour, data FROM minute_block WHERE interface_id = ? AND hour >= ? AND hour <= ?"
                               " ORDER BY hour");
        // Whole hours are selected; the loop below keeps only the minutes inside the range.
        select.Bind(1, AInterface).Bind(2, HourOf(firstMinute)).Bind(3, HourOf(endMinute - 1));
        while (select.Step()) {
            for (const TMinute& minute : DecodeMinutes(select.Int(0) * 60, select.Blob(1))) {
                if (minute.Minute >= firstMinute && minute.Minute < endMinute)
                    minutes.push_back(minute);
            }
        }
    }
    // What is not rolled up yet comes from the samples themselves, the same way.
    const int64_t rawFrom = std::max(firstMinute * 60'000, done);
    if (rawFrom < AToMs) {
        for (const TMinute& minute : RollUpMinutes(Samples(AInterface, rawFrom, AToMs)))
            minutes.push_back(minute);
    }
    return minutes;
}

std::vector<TSample> THistoryStore::Samples(int64_t AInterface, int64_t AFromMs, int64_t AToMs)
{
    TStatement select(FDb, "SELECT start_ms, data FROM block WHERE interface_id = ? AND start_ms >= ? AND start_ms < ?"
                           " AND end_ms >= ? ORDER BY start_ms");
    // A block that starts up to kMaxBlockMs before AFromMs can still hold samples from AFromMs on,
    // while end_ms >= AFromMs skips blocks that end earlier.
    select.Bind(1, AInterface).Bind(2, AFromMs - kMaxBlockMs).Bind(3, AToMs).Bind(4, AFromMs);
    std::vector<TSample> samples;
    while (select.Step()) {
        for (const TSample& sample : DecodeBlock(select.Int(0), select.Blob(1))) {
            if (sample.TimeMs >= AFromMs && sample.TimeMs < AToMs)
                samples.push_back(sample);
        }
    }
    // Two writers that recorded the same interface leave blocks that overlap.
    if (!std::is_sorted(samples.begin(), samples.end(), ByTime))
        std::stable_sort(samples.begin(), samples.end(), ByTime);
    return samples;
}

} // namespace History
