// The durable outbox: one SQLite row per beacon and destination, committed before it is sent.
//
// A row is unique by destination, NORAD ID (0 for InfluxDB rows of a satellite without one),
// satellite, reception second and frame, so queueing the same beacon again (a rerun, a reconnect,
// a second capture of the same pass) adds nothing. States: waiting -> sent (on the destination's
// success reply only) or rejected (with the server's reason; back to waiting on request).
// Waiting rows carry the attempts so far and when they are due.
//
// Journal: WAL with synchronous=NORMAL. A killed program loses nothing committed; a power cut may
// lose the last queued rows, which the capture file still holds (okris-cli --forward queues them
// again). Writes happen on the caller's thread; one insert is well under a millisecond.
//
// Several processes may open one outbox; only the one holding the sender lock (an flock on
// "<outbox>.sender") sends, the others only queue. The lock goes with the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forward/received_beacon.h"

struct sqlite3;

namespace okris {

enum class Destination : std::uint8_t { Satnogs = 1, Influx = 2 };
std::string_view DestinationName(Destination destination);  // "SatNOGS" / "InfluxDB"

enum class OutboxState : std::uint8_t { Waiting = 0, Sent = 1, Rejected = 2 };

// A beacon for one destination.
struct OutboxEntry {
    Destination destination = Destination::Satnogs;
    int norad = 0;  // 0: none (InfluxDB only)
    ReceivedBeacon beacon;
};

struct OutboxRow {
    std::int64_t id = 0;
    Destination destination = Destination::Satnogs;
    int norad = 0;
    ReceivedBeacon beacon;
    // InfluxDB: rank of this row among its destination's rows of the same satellite and second,
    // in queueing order (0 for the first).
    int same_second_index = 0;
    int attempts = 0;
};

struct QueueOutcome {
    std::int64_t id = 0;   // the row, new or found
    bool already = false;  // it was queued before (by any run)
    OutboxState state = OutboxState::Waiting;
};

// A capture file okris-cli queues the beacons of. It is named in the outbox from before its first
// beacon is queued until its last one is, so that the next run can finish a run killed meanwhile.
struct QueueingFile {
    std::string path;           // absolute
    std::int64_t size = 0;      // bytes, when it was named
    std::int64_t mtime_ns = 0;  // its modification time then, nanoseconds since the epoch
    std::int64_t beacons = 0;   // of its beacons queued so far
    bool done = false;          // every beacon queued: no longer named
    bool operator==(const QueueingFile&) const = default;
};

struct DestinationCounts {
    std::int64_t waiting = 0;
    std::int64_t sent = 0;
    std::int64_t rejected = 0;
    std::optional<std::chrono::system_clock::time_point> next_due;  // earliest waiting row
    std::string last_error;  // of the most recent failed attempt still waiting or rejected
};

class Outbox {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Opens or creates the outbox (and its folder). Nothing, with `error` set ("cannot create
    // /x/outbox.sqlite: Permission denied"), when it cannot be opened and written.
    static std::unique_ptr<Outbox> Open(const std::filesystem::path& path, std::string& error,
                                        Clock clock = {});
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Queues entries in one transaction; an outcome per entry, in order. Empty with `error` set
    // when the transaction failed (nothing queued). A backfill goes fastest in calls of about
    // 1,000 beacons: much larger transactions outgrow SQLite's page cache. `files` are named
    // (NameQueueingFiles) in the same transaction: a file's count never runs ahead of its rows.
    std::vector<QueueOutcome> Queue(std::span<const OutboxEntry> entries, std::string& error,
                                    std::span<const QueueingFile> files = {});

    // Names these files as being queued (a done one no longer), in one transaction; false with
    // `error` set when it failed.
    bool NameQueueingFiles(std::span<const QueueingFile> files, std::string& error);
    // The files named, by path.
    std::vector<QueueingFile> QueueingFiles();

    // True when this process holds (or just took) the sender lock.
    bool TryBecomeSender();
    bool IsSender() const { return sender_lock_fd_ >= 0; }

    // Waiting rows of `destination` due at `now`, oldest reception first, at most `limit`,
    // leaving out `busy` (rows in flight).
    std::vector<OutboxRow> Due(Destination destination, std::chrono::system_clock::time_point now,
                               std::size_t limit, std::span<const std::int64_t> busy = {});

    bool MarkSent(std::span<const std::int64_t> ids);
    bool MarkRejected(std::int64_t id, const std::string& reason);
    // Another attempt failed: attempts + 1, due at `due`, the error kept for the counts.
    bool MarkRetry(std::int64_t id, std::chrono::system_clock::time_point due,
                   const std::string& error);

    // Every waiting row of `destination` due later than `now` is due at `now` (its server is
    // back); false when that could not be written.
    bool MakeDue(Destination destination, std::chrono::system_clock::time_point now);
    // Why the last call failed, in SQLite's or the system's words ("database or disk is full").
    std::string LastError() const;

    DestinationCounts Counts(Destination destination);
    // States of these rows (this run's), in order; a row gone (purged) counts as sent.
    std::vector<OutboxState> States(std::span<const std::int64_t> ids);
    // The reason a rejected row was kept with.
    std::string RejectionReason(std::int64_t id);

    // Rejected rows back to waiting, due now; the count.
    std::int64_t RetryRejected();
    // Sent rows whose sending is older than `age` (30 days by default) are removed; the count.
    std::int64_t PurgeSent(std::chrono::hours age = std::chrono::hours(24 * 30));

  private:
    struct Statements;  // prepared once: the hot paths run without parsing SQL

    Outbox() = default;
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    Clock clock_;
    int sender_lock_fd_ = -1;
};

}  // namespace okris
