#include "forward/outbox.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace okris {

std::string_view DestinationName(Destination destination) {
    switch (destination) {
        case Destination::Satnogs:
            return "SatNOGS";
        case Destination::Influx:
            return "InfluxDB";
    }
    return "?";
}

namespace {

namespace fs = std::filesystem;
using TimePoint = std::chrono::system_clock::time_point;
using std::chrono::milliseconds;

// The schema this program writes; PRAGMA user_version holds it, so a later program can tell an
// outbox of this one apart and migrate it.
constexpr int kSchemaVersion = 1;
// The window and okris-cli may share the file: a write of the other waits this long at most.
constexpr int kBusyTimeoutMs = 5000;

// Times are stored as milliseconds since the epoch (UTC); reception times as seconds.
std::int64_t FloorMs(TimePoint t) {
    return std::chrono::floor<milliseconds>(t.time_since_epoch()).count();
}
// A due time rounds up: a row is never offered before it is due.
std::int64_t CeilMs(TimePoint t) {
    return std::chrono::ceil<milliseconds>(t.time_since_epoch()).count();
}
TimePoint FromMs(std::int64_t ms) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(milliseconds(ms)));
}

// 64-bit FNV-1a: stored in the file, so it must not change with the compiler or library.
std::int64_t FrameHash(std::span<const std::uint8_t> frame) {
    std::uint64_t hash = 14695981039346656037u;
    for (const std::uint8_t byte : frame) hash = (hash ^ byte) * 1099511628211u;
    return std::bit_cast<std::int64_t>(hash);
}

const char* const kCreateSchema[] = {
    // One row per beacon and destination. norad is 0 for an InfluxDB row of a satellite
    // without a NORAD ID; due, queued_at, sent_at and error_at are milliseconds since the
    // epoch; error_at is set while the row's last attempt failed (waiting or rejected).
    "CREATE TABLE outbox ("
    " id INTEGER PRIMARY KEY,"
    " destination INTEGER NOT NULL,"
    " norad INTEGER NOT NULL,"
    " satellite INTEGER NOT NULL,"
    " reception INTEGER NOT NULL,"
    " frame BLOB NOT NULL,"
    " frame_hash INTEGER NOT NULL,"
    " same_second_index INTEGER NOT NULL,"
    " state INTEGER NOT NULL,"
    " attempts INTEGER NOT NULL,"
    " due INTEGER NOT NULL,"
    " queued_at INTEGER NOT NULL,"
    " sent_at INTEGER,"
    " last_error TEXT NOT NULL DEFAULT '',"
    " error_at INTEGER)",
    // A beacon's row is found by the frame's hash, and told apart by the frame itself
    // (Queue keeps the rows unique): the index stays small where the frame would double the
    // bytes written. Satellite and second lead, so the same-second count walks it too.
    "CREATE INDEX outbox_beacon ON outbox (destination, satellite, reception, norad, frame_hash)",
    // Rows by state: the earliest due, the ones to purge or retry.
    "CREATE INDEX outbox_state ON outbox (destination, state, due)",
    // Due rows in reception order, told due without reading the rows.
    "CREATE INDEX outbox_waiting ON outbox (destination, reception, due) WHERE state = 0",
    // The latest error still standing.
    "CREATE INDEX outbox_error ON outbox (destination, error_at) WHERE error_at IS NOT NULL",
    // The rows per destination and state, kept by triggers: the indicator asks for them after
    // every reply, and counting 100,000 waiting rows each time would cost milliseconds.
    "CREATE TABLE outbox_counts ("
    " destination INTEGER NOT NULL,"
    " state INTEGER NOT NULL,"
    " rows INTEGER NOT NULL,"
    " PRIMARY KEY (destination, state)) WITHOUT ROWID",
    "INSERT INTO outbox_counts VALUES (1, 0, 0), (1, 1, 0), (1, 2, 0), (2, 0, 0), (2, 1, 0), "
    "(2, 2, 0)",
    "CREATE TRIGGER outbox_counts_insert AFTER INSERT ON outbox BEGIN"
    " UPDATE outbox_counts SET rows = rows + 1"
    " WHERE destination = NEW.destination AND state = NEW.state; END",
    "CREATE TRIGGER outbox_counts_delete AFTER DELETE ON outbox BEGIN"
    " UPDATE outbox_counts SET rows = rows - 1"
    " WHERE destination = OLD.destination AND state = OLD.state; END",
    "CREATE TRIGGER outbox_counts_update AFTER UPDATE OF destination, state ON outbox"
    " WHEN OLD.destination != NEW.destination OR OLD.state != NEW.state BEGIN"
    " UPDATE outbox_counts SET rows = rows - 1"
    " WHERE destination = OLD.destination AND state = OLD.state;"
    " UPDATE outbox_counts SET rows = rows + 1"
    " WHERE destination = NEW.destination AND state = NEW.state; END",
};

// Capture files okris-cli has begun to queue and not finished (QueueingFile). An addition older
// programs of this schema can ignore, so made in any outbox that lacks it.
const char* const kCreateQueueingFiles =
    "CREATE TABLE IF NOT EXISTS queueing_files ("
    " path TEXT PRIMARY KEY,"
    " size INTEGER NOT NULL,"
    " mtime_ns INTEGER NOT NULL,"
    " beacons INTEGER NOT NULL,"
    " named_at INTEGER NOT NULL)";

struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Resets a statement when the use ends, so it holds no read snapshot between calls.
class Use {
  public:
    explicit Use(const Statement& statement) : s_(statement.get()) {}
    ~Use() { sqlite3_reset(s_); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    Use& Int(int index, std::int64_t value) {
        sqlite3_bind_int64(s_, index, value);
        return *this;
    }
    // The bytes must outlive the step (bound without a copy).
    Use& Blob(int index, std::span<const std::uint8_t> bytes) {
        // A null pointer would bind NULL, not an empty blob.
        if (bytes.empty())
            sqlite3_bind_zeroblob(s_, index, 0);
        else
            sqlite3_bind_blob64(s_, index, bytes.data(), bytes.size(), nullptr);
        return *this;
    }
    Use& Text(int index, const std::string& text) {
        sqlite3_bind_text64(s_, index, text.data(), text.size(), nullptr, SQLITE_UTF8);
        return *this;
    }
    int Step() { return sqlite3_step(s_); }

    std::int64_t Int64(int column) const { return sqlite3_column_int64(s_, column); }
    int Int32(int column) const { return sqlite3_column_int(s_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(s_, column) == SQLITE_NULL; }
    std::vector<std::uint8_t> Bytes(int column) const {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(s_, column));
        const int size = sqlite3_column_bytes(s_, column);
        if (data == nullptr || size <= 0) return {};
        return {data, data + size};
    }
    std::string String(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s_, column));
        const int size = sqlite3_column_bytes(s_, column);
        if (data == nullptr || size <= 0) return {};
        return {data, static_cast<std::size_t>(size)};
    }

  private:
    sqlite3_stmt* s_;
};

bool Run(const Statement& statement) {
    return Use(statement).Step() == SQLITE_DONE;
}

// BEGIN IMMEDIATE takes the write lock at once: waiting for another process goes through the
// busy timeout, where a deferred transaction could fail on upgrading its read lock.
class WriteTransaction {
  public:
    WriteTransaction(const Statement& begin, const Statement& commit, const Statement& rollback)
        : commit_(commit), rollback_(rollback), open_(Run(begin)) {}
    ~WriteTransaction() {
        if (open_) Run(rollback_);
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool Begun() const { return open_; }
    bool Commit() {
        if (!open_ || !Run(commit_)) return false;
        open_ = false;
        return true;
    }

  private:
    const Statement& commit_;
    const Statement& rollback_;
    bool open_;
};

std::string Reason(sqlite3* db) {
    // For a file that cannot be opened or written the system's words say more than SQLite's
    // "unable to open database file".
    const int code = sqlite3_errcode(db) & 0xff;
    const int system_error = sqlite3_system_errno(db);
    if ((code == SQLITE_CANTOPEN || code == SQLITE_IOERR || code == SQLITE_READONLY) &&
        system_error != 0)
        return std::strerror(system_error);
    return sqlite3_errmsg(db);
}

// Runs SQL that gives one row with one value, or none; false on an error.
bool Single(sqlite3* db, const char* sql, std::string* text = nullptr,
            std::int64_t* number = nullptr) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return false;
    const Statement statement(raw);
    Use use(statement);
    int rc = use.Step();
    if (rc == SQLITE_ROW) {
        if (text != nullptr) *text = use.String(0);
        if (number != nullptr) *number = use.Int64(0);
        rc = use.Step();
    }
    return rc == SQLITE_DONE;
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

struct Outbox::Statements {
    Statement begin, begin_read, commit, rollback;
    Statement insert, find, due, mark_sent, mark_rejected, mark_retry;
    Statement count_states, next_due, last_error, state, rejection_reason;
    Statement retry_rejected, purge_sent;
    Statement name_file, forget_file, queueing_files;
};

std::unique_ptr<Outbox> Outbox::Open(const fs::path& path, std::string& error, Clock clock) {
    error.clear();
    std::error_code ec;
    const bool existed = fs::exists(path, ec);
    const std::string failure =
        (existed ? "cannot open " : "cannot create ") + path.string() + ": ";

    const fs::path folder = path.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        std::error_code ignored;
        if (ec || !fs::is_directory(folder, ignored)) {
            const bool file_in_place =
                fs::exists(folder, ignored) && !fs::is_directory(folder, ignored);
            error = failure +
                    (file_in_place ? folder.string() + " is a file, not a folder" : ec.message());
            return nullptr;
        }
    }

    // Opening the file first gives the system's reason (permission, a folder in its place) where
    // SQLite would say "unable to open database file". An empty file is an empty database.
    const int probe = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (probe < 0) {
        error = failure + std::strerror(errno);
        return nullptr;
    }
    ::close(probe);

    // The constructor is private, out of make_unique's reach.
    std::unique_ptr<Outbox> outbox(new Outbox());
    outbox->path_ = path;
    outbox->clock_ =
        clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); });
    outbox->statements_ = std::make_unique<Statements>();
    sqlite3*& db = outbox->db_;
    const auto fail = [&] {
        // The write-ahead log lives beside the file: a folder that takes no files fails the
        // open, however writable the file itself is.
        const fs::path where = folder.empty() ? fs::path(".") : folder;
        error = failure + (::access(where.c_str(), W_OK) != 0
                               ? "its folder " + where.string() + " is not writable (" +
                                     std::strerror(errno) + ")"
                               : Reason(db));
        return nullptr;
    };

    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return fail();
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // WAL with synchronous=NORMAL: a commit costs no fsync, and a killed program loses nothing
    // committed. Where WAL cannot work (no shared memory), the journal stays and every commit
    // is synced instead.
    std::string journal;
    if (!Single(db, "PRAGMA journal_mode=WAL", &journal)) return fail();
    if (!Exec(db, journal == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL"))
        return fail();

    // The schema is made or checked in a write transaction that writes, which proves the file
    // takes writes before anything is queued.
    if (!Exec(db, "BEGIN IMMEDIATE")) return fail();
    std::int64_t version = 0;
    bool schema_ok = Single(db, "PRAGMA user_version", nullptr, &version);
    if (schema_ok && version > kSchemaVersion) {
        Exec(db, "ROLLBACK");
        error = failure + "it was made by a newer version of the program (outbox schema " +
                std::to_string(version) + ")";
        return nullptr;
    }
    if (schema_ok && version < 1)
        for (const char* sql : kCreateSchema) schema_ok = schema_ok && Exec(db, sql);
    // Later schemas migrate here, step by step from `version`.
    schema_ok = schema_ok && Exec(db, kCreateQueueingFiles);
    const std::string set_version = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
    schema_ok = schema_ok && Exec(db, set_version.c_str()) && Exec(db, "COMMIT");
    if (!schema_ok) {
        std::string reason = Reason(db);
        Exec(db, "ROLLBACK");
        error = failure + reason;
        return nullptr;
    }

    struct Prepared {
        Statement Statements::*member;
        const char* sql;
    };
    static const Prepared kStatements[] = {
        {&Statements::begin, "BEGIN IMMEDIATE"},
        {&Statements::begin_read, "BEGIN"},
        {&Statements::commit, "COMMIT"},
        {&Statements::rollback, "ROLLBACK"},
        // The rank among the rows of the same destination, satellite and second is counted
        // under Queue's write lock, so another process's insert cannot come in between.
        {&Statements::insert,
         "INSERT INTO outbox (destination, norad, satellite, reception, frame, frame_hash, "
         "same_second_index, state, attempts, due, queued_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, (SELECT COUNT(*) FROM outbox WHERE destination = ?1 "
         "AND satellite = ?3 AND reception = ?4), 0, 0, ?7, ?7)"},
        {&Statements::find,
         "SELECT id, state FROM outbox WHERE destination = ?1 AND satellite = ?2 AND "
         "reception = ?3 AND norad = ?4 AND frame_hash = ?5 AND frame = ?6"},
        {&Statements::due,
         // Left to itself the planner takes the due times' index and sorts every waiting row.
         "SELECT id, norad, satellite, reception, frame, same_second_index, attempts FROM outbox "
         "INDEXED BY outbox_waiting WHERE destination = ?1 AND state = 0 AND due <= ?2 "
         "ORDER BY reception, due, id LIMIT ?3"},
        {&Statements::mark_sent,
         "UPDATE outbox SET state = 1, sent_at = ?2, error_at = NULL, last_error = '' "
         "WHERE id = ?1"},
        {&Statements::mark_rejected,
         "UPDATE outbox SET state = 2, attempts = attempts + 1, last_error = ?2, error_at = ?3 "
         "WHERE id = ?1"},
        {&Statements::mark_retry,
         "UPDATE outbox SET attempts = attempts + 1, due = ?2, last_error = ?3, error_at = ?4 "
         "WHERE id = ?1"},
        {&Statements::count_states, "SELECT state, rows FROM outbox_counts WHERE destination = ?1"},
        {&Statements::next_due, "SELECT MIN(due) FROM outbox WHERE destination = ?1 AND state = 0"},
        {&Statements::last_error,
         "SELECT last_error FROM outbox WHERE destination = ?1 AND error_at IS NOT NULL "
         "ORDER BY error_at DESC, id DESC LIMIT 1"},
        {&Statements::state, "SELECT state FROM outbox WHERE id = ?1"},
        {&Statements::rejection_reason,
         "SELECT last_error FROM outbox WHERE id = ?1 AND state = 2"},
        // Every destination named (Destination's values), so the states' index finds the rows
        // where a bare state would scan the table.
        {&Statements::retry_rejected,
         "UPDATE outbox SET state = 0, attempts = 0, due = ?1 "
         "WHERE destination IN (1, 2) AND state = 2"},
        {&Statements::purge_sent,
         "DELETE FROM outbox WHERE destination IN (1, 2) AND state = 1 AND sent_at < ?1"},
        {&Statements::name_file,
         "INSERT OR REPLACE INTO queueing_files (path, size, mtime_ns, beacons, named_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5)"},
        {&Statements::forget_file, "DELETE FROM queueing_files WHERE path = ?1"},
        {&Statements::queueing_files,
         "SELECT path, size, mtime_ns, beacons FROM queueing_files ORDER BY path"},
    };
    for (const Prepared& p : kStatements) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(db, p.sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        (outbox->statements_.get()->*p.member).reset(raw);
        if (rc != SQLITE_OK) return fail();
    }
    return outbox;
}

Outbox::~Outbox() {
    statements_.reset();  // every statement finalized before the connection closes
    sqlite3_close(db_);
    if (sender_lock_fd_ >= 0) ::close(sender_lock_fd_);
}

namespace {

bool NameFiles(const Statement& name, const Statement& forget, std::int64_t now,
               std::span<const QueueingFile> files) {
    for (const QueueingFile& file : files) {
        if (file.done) {
            Use use(forget);
            if (use.Text(1, file.path).Step() != SQLITE_DONE) return false;
            continue;
        }
        Use use(name);
        use.Text(1, file.path).Int(2, file.size).Int(3, file.mtime_ns).Int(4, file.beacons);
        if (use.Int(5, now).Step() != SQLITE_DONE) return false;
    }
    return true;
}

}  // namespace

std::vector<QueueOutcome> Outbox::Queue(std::span<const OutboxEntry> entries, std::string& error,
                                        std::span<const QueueingFile> files) {
    error.clear();
    Statements& s = *statements_;
    const auto fail = [&] {
        error = "cannot queue in " + path_.string() + ": " + Reason(db_);
        return std::vector<QueueOutcome>{};
    };
    const std::int64_t now = FloorMs(clock_());
    WriteTransaction transaction(s.begin, s.commit, s.rollback);
    if (!transaction.Begun()) return fail();
    std::vector<QueueOutcome> outcomes;
    outcomes.reserve(entries.size());
    for (const OutboxEntry& entry : entries) {
        const auto destination = static_cast<int>(entry.destination);
        const auto satellite = static_cast<int>(entry.beacon.satellite);
        const std::int64_t second = entry.beacon.reception_time.time_since_epoch().count();
        const std::int64_t hash = FrameHash(entry.beacon.frame);
        // The write lock is held from the lookup to the insert: no other process can queue the
        // same beacon in between.
        {
            Use find(s.find);
            find.Int(1, destination).Int(2, satellite).Int(3, second).Int(4, entry.norad);
            find.Int(5, hash).Blob(6, entry.beacon.frame);
            const int rc = find.Step();
            if (rc == SQLITE_ROW) {
                outcomes.push_back({find.Int64(0), true, static_cast<OutboxState>(find.Int32(1))});
                continue;
            }
            if (rc != SQLITE_DONE) return fail();
        }
        Use insert(s.insert);
        insert.Int(1, destination).Int(2, entry.norad).Int(3, satellite).Int(4, second);
        insert.Blob(5, entry.beacon.frame).Int(6, hash).Int(7, now);
        if (insert.Step() != SQLITE_DONE) return fail();
        outcomes.push_back({sqlite3_last_insert_rowid(db_), false, OutboxState::Waiting});
    }
    if (!NameFiles(s.name_file, s.forget_file, now, files)) return fail();
    if (!transaction.Commit()) return fail();
    return outcomes;
}

bool Outbox::NameQueueingFiles(std::span<const QueueingFile> files, std::string& error) {
    error.clear();
    Statements& s = *statements_;
    WriteTransaction transaction(s.begin, s.commit, s.rollback);
    if (transaction.Begun() && NameFiles(s.name_file, s.forget_file, FloorMs(clock_()), files) &&
        transaction.Commit())
        return true;
    error = "cannot note the files being queued in " + path_.string() + ": " + Reason(db_);
    return false;
}

std::vector<QueueingFile> Outbox::QueueingFiles() {
    std::vector<QueueingFile> files;
    Use use(statements_->queueing_files);
    while (use.Step() == SQLITE_ROW)
        files.push_back({use.String(0), use.Int64(1), use.Int64(2), use.Int64(3), false});
    return files;
}

bool Outbox::TryBecomeSender() {
    if (sender_lock_fd_ >= 0) return true;
    const std::string lock_path = path_.string() + ".sender";
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // flock belongs to this open file: a second Outbox, even in this process, cannot take it,
    // and it goes when the descriptor closes or the process dies.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    sender_lock_fd_ = fd;
    return true;
}

std::vector<OutboxRow> Outbox::Due(Destination destination, TimePoint now, std::size_t limit,
                                   std::span<const std::int64_t> busy) {
    std::vector<OutboxRow> rows;
    if (limit == 0) return rows;
    std::vector<std::int64_t> skip(busy.begin(), busy.end());
    std::sort(skip.begin(), skip.end());
    // Rows in flight are left out here rather than in SQL: at most busy.size() of them come
    // before the `limit` wanted.
    const std::size_t wanted = std::min<std::size_t>(limit, std::size_t{1} << 30) + skip.size();
    Use due(statements_->due);
    due.Int(1, static_cast<int>(destination)).Int(2, FloorMs(now));
    due.Int(3, static_cast<std::int64_t>(wanted));
    while (rows.size() < limit && due.Step() == SQLITE_ROW) {
        const std::int64_t id = due.Int64(0);
        if (std::binary_search(skip.begin(), skip.end(), id)) continue;
        OutboxRow row;
        row.id = id;
        row.destination = destination;
        row.norad = due.Int32(1);
        row.beacon.satellite = static_cast<Satellite>(due.Int32(2));
        row.beacon.reception_time = std::chrono::sys_seconds(std::chrono::seconds(due.Int64(3)));
        row.beacon.frame = due.Bytes(4);
        row.same_second_index = due.Int32(5);
        row.attempts = due.Int32(6);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool Outbox::MarkSent(std::span<const std::int64_t> ids) {
    Statements& s = *statements_;
    const std::int64_t now = FloorMs(clock_());
    WriteTransaction transaction(s.begin, s.commit, s.rollback);
    if (!transaction.Begun()) return false;
    for (const std::int64_t id : ids) {
        Use mark(s.mark_sent);
        mark.Int(1, id).Int(2, now);
        if (mark.Step() != SQLITE_DONE) return false;
    }
    return transaction.Commit();
}

bool Outbox::MarkRejected(std::int64_t id, const std::string& reason) {
    Use mark(statements_->mark_rejected);
    mark.Int(1, id).Text(2, reason).Int(3, FloorMs(clock_()));
    return mark.Step() == SQLITE_DONE;
}

bool Outbox::MarkRetry(std::int64_t id, TimePoint due, const std::string& error) {
    Use mark(statements_->mark_retry);
    mark.Int(1, id).Int(2, CeilMs(due)).Text(3, error).Int(4, FloorMs(clock_()));
    return mark.Step() == SQLITE_DONE;
}

bool Outbox::MakeDue(Destination destination, TimePoint now) {
    // Rare (once per server outage): not worth a statement kept prepared.
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "UPDATE outbox SET due = ?2 WHERE destination = ?1 AND state = 0 AND "
                           "due > ?2",
                           -1, &raw, nullptr) != SQLITE_OK)
        return false;
    const Statement statement(raw);
    return Use(statement).Int(1, static_cast<int>(destination)).Int(2, FloorMs(now)).Step() ==
           SQLITE_DONE;
}

std::string Outbox::LastError() const {
    return Reason(db_);
}

DestinationCounts Outbox::Counts(Destination destination) {
    DestinationCounts counts;
    const int d = static_cast<int>(destination);
    {
        Use count(statements_->count_states);
        count.Int(1, d);
        while (count.Step() == SQLITE_ROW) {
            const std::int64_t n = count.Int64(1);
            switch (static_cast<OutboxState>(count.Int32(0))) {
                case OutboxState::Waiting:
                    counts.waiting = n;
                    break;
                case OutboxState::Sent:
                    counts.sent = n;
                    break;
                case OutboxState::Rejected:
                    counts.rejected = n;
                    break;
            }
        }
    }
    {
        Use next(statements_->next_due);
        next.Int(1, d);
        if (next.Step() == SQLITE_ROW && !next.IsNull(0)) counts.next_due = FromMs(next.Int64(0));
    }
    Use last(statements_->last_error);
    last.Int(1, d);
    if (last.Step() == SQLITE_ROW) counts.last_error = last.String(0);
    return counts;
}

std::vector<OutboxState> Outbox::States(std::span<const std::int64_t> ids) {
    std::vector<OutboxState> states;
    states.reserve(ids.size());
    // One read transaction for them all: one snapshot, and no lock taken per row.
    const bool read_transaction = Run(statements_->begin_read);
    for (const std::int64_t id : ids) {
        Use state(statements_->state);
        state.Int(1, id);
        // A row that cannot be read (the file busy past the timeout) is not claimed as sent.
        const int rc = state.Step();
        states.push_back(rc == SQLITE_ROW    ? static_cast<OutboxState>(state.Int32(0))
                         : rc == SQLITE_DONE ? OutboxState::Sent
                                             : OutboxState::Waiting);
    }
    if (read_transaction) Run(statements_->commit);
    return states;
}

std::string Outbox::RejectionReason(std::int64_t id) {
    Use reason(statements_->rejection_reason);
    reason.Int(1, id);
    return reason.Step() == SQLITE_ROW ? reason.String(0) : std::string();
}

std::int64_t Outbox::RetryRejected() {
    Use retry(statements_->retry_rejected);
    retry.Int(1, FloorMs(clock_()));
    return retry.Step() == SQLITE_DONE ? sqlite3_changes64(db_) : 0;
}

std::int64_t Outbox::PurgeSent(std::chrono::hours age) {
    const std::int64_t cutoff = FloorMs(clock_() - age);
    Use purge(statements_->purge_sent);
    purge.Int(1, cutoff);
    return purge.Step() == SQLITE_DONE ? sqlite3_changes64(db_) : 0;
}

}  // namespace okris
