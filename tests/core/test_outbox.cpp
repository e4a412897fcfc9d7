// The durable outbox: what goes in comes out once, in reception order, through every state, and
// survives the program; a file it cannot write is refused with its name and the reason.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "capture_test_support.h"
#include "forward/outbox.h"

namespace okris {
namespace {

using namespace test_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using TimePoint = std::chrono::system_clock::time_point;

// 2024-05-01 10:00:00 UTC, the fake clock's start.
constexpr TimePoint kStart{std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 10h};

// The AX.25 frame of a 270-byte beacon told apart by `marker` (the KISS frame minus its type
// byte, as forwarding keeps it).
std::vector<std::uint8_t> Frame(std::int64_t marker) {
    // Beacon gives a KISS frame whose first byte is the type byte. Dropping it leaves the 269-byte
    // AX.25 frame that is checked below.
    std::vector<std::uint8_t> kiss = Beacon(marker);
    return {kiss.begin() + 1, kiss.end()};
}

// A second on one fixed day, the day before the fake clock's start. Reception times therefore
// differ from the clock that sets due times.
std::chrono::sys_seconds At(int hour, int minute, int second) {
    return std::chrono::sys_days{std::chrono::year{2024} / 4 / 30} + std::chrono::hours(hour) +
           std::chrono::minutes(minute) + std::chrono::seconds(second);
}

// An entry for one destination and NORAD number, carrying a beacon of `satellite` received at
// `time` and told apart by `marker`.
OutboxEntry Entry(Destination destination, int norad, Satellite satellite,
                  std::chrono::sys_seconds time, std::int64_t marker) {
    return {destination, norad, ReceivedBeacon{satellite, time, Frame(marker)}};
}

// A SatNOGS entry with a fixed NORAD number and satellite, so only time and marker vary between
// them.
OutboxEntry Satnogs(std::chrono::sys_seconds time, std::int64_t marker) {
    return Entry(Destination::Satnogs, 99001, Satellite::OkrisA, time, marker);
}
// InfluxDB entries carry NORAD number 0.
OutboxEntry Influx(Satellite satellite, std::chrono::sys_seconds time, std::int64_t marker) {
    return Entry(Destination::Influx, 0, satellite, time, marker);
}

// A temporary folder with an outbox file path in it and a clock the test moves.
class OutboxTest : public testing::Test {
  protected:
    // The clock handed to the outbox reads now_, so a test moves the outbox's "now" by changing
    // now_. Success must leave error empty.
    std::unique_ptr<Outbox> Open() {
        std::string error;
        auto outbox = Outbox::Open(path_, error, [this] { return now_; });
        EXPECT_TRUE(outbox) << error;
        EXPECT_EQ(error, "");
        return outbox;
    }
    // Checks that the batch raised no error and gave one outcome per entry.
    std::vector<QueueOutcome> Queue(Outbox& outbox, const std::vector<OutboxEntry>& entries) {
        std::string error;
        std::vector<QueueOutcome> outcomes = outbox.Queue(entries, error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(outcomes.size(), entries.size());
        return outcomes;
    }
    std::int64_t QueueOne(Outbox& outbox, const OutboxEntry& entry) {
        const std::vector<QueueOutcome> outcomes = Queue(outbox, {entry});
        // 0 stands for "nothing queued", and the Queue checks above have already failed the test
        // in that case.
        return outcomes.empty() ? 0 : outcomes[0].id;
    }
    static std::vector<std::int64_t> Ids(const std::vector<OutboxRow>& rows) {
        std::vector<std::int64_t> ids;
        for (const OutboxRow& row : rows) ids.push_back(row.id);
        return ids;
    }

    TempFolder temp_;
    // Two folders deep, and neither exists before the first Open, so Open must create them.
    fs::path path_ = temp_.path() / "state" / "okris" / "outbox.sqlite";
    TimePoint now_ = kStart;
};

TEST_F(OutboxTest, DueGivesTheQueuedBeaconsOldestReceptionFirstAsTheyWere) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    EXPECT_TRUE(fs::exists(path_)) << "the folders are created";
    const std::vector<OutboxEntry> entries = {
        Entry(Destination::Satnogs, 99002, Satellite::OkrisB, At(12, 0, 5), 2),
        Entry(Destination::Satnogs, 99001, Satellite::OkrisA, At(11, 59, 59), 1),
        Entry(Destination::Satnogs, 99001, Satellite::OkrisA, At(12, 30, 0), 3),
        Entry(Destination::Influx, 0, Satellite::OkrisB, At(8, 0, 0), 4),
    };
    const std::vector<QueueOutcome> outcomes = Queue(*outbox, entries);
    ASSERT_EQ(outcomes.size(), 4u);
    for (const QueueOutcome& outcome : outcomes) {
        EXPECT_FALSE(outcome.already);
        EXPECT_EQ(outcome.state, OutboxState::Waiting);
    }

    const std::vector<OutboxRow> rows = outbox->Due(Destination::Satnogs, now_, 10);
    ASSERT_EQ(rows.size(), 3u) << "the InfluxDB row is not SatNOGS's";
    // Due sorts by reception time. 11:59:59 (entry 1) comes before 12:00:05 (entry 0) and 12:30:00
    // (entry 2).
    const std::size_t order[] = {1, 0, 2};
    for (std::size_t k = 0; k < 3; ++k) {
        const OutboxEntry& expected = entries[order[k]];
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].id, outcomes[order[k]].id);
        EXPECT_EQ(rows[k].destination, Destination::Satnogs);
        EXPECT_EQ(rows[k].norad, expected.norad);
        EXPECT_EQ(rows[k].beacon.satellite, expected.beacon.satellite);
        EXPECT_EQ(rows[k].beacon.reception_time, expected.beacon.reception_time);
        EXPECT_EQ(rows[k].beacon.frame, expected.beacon.frame);
        EXPECT_EQ(rows[k].beacon.frame.size(), 269u);
        // Each entry has a second of its own, so none ranks behind another.
        EXPECT_EQ(rows[k].same_second_index, 0);
        EXPECT_EQ(rows[k].attempts, 0);
    }
    const std::vector<OutboxRow> influx = outbox->Due(Destination::Influx, now_, 10);
    ASSERT_EQ(influx.size(), 1u);
    EXPECT_EQ(influx[0].norad, 0);
    EXPECT_EQ(influx[0].beacon.frame, entries[3].beacon.frame);
}

TEST_F(OutboxTest, DueTakesAtMostTheLimitAndLeavesOutRowsInFlight) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    std::vector<std::int64_t> ids;
    for (int k = 0; k < 5; ++k) ids.push_back(QueueOne(*outbox, Satnogs(At(10, 0, k), k)));

    // The limit cuts after the two oldest rows.
    EXPECT_EQ(Ids(outbox->Due(Destination::Satnogs, now_, 2)),
              (std::vector<std::int64_t>{ids[0], ids[1]}));
    const std::vector<std::int64_t> busy = {ids[0], ids[2]};
    // Rows in flight are skipped before the limit counts, so the limit of 2 reaches past them to
    // ids[3].
    EXPECT_EQ(Ids(outbox->Due(Destination::Satnogs, now_, 2, busy)),
              (std::vector<std::int64_t>{ids[1], ids[3]}));
    EXPECT_EQ(Ids(outbox->Due(Destination::Satnogs, now_, 10, busy)),
              (std::vector<std::int64_t>{ids[1], ids[3], ids[4]}));
    // A limit of 0 gives no rows at all.
    EXPECT_TRUE(outbox->Due(Destination::Satnogs, now_, 0).empty());
}

// Requeueing a beacon (a rerun, a reconnect, a second capture of the pass) adds nothing and tells
// the state the row is in, in this process or after the file was closed.
struct RequeueCase {
    const char* name;
    bool reopen;
    // Brings the queued row into the state under test, before anything is queued again.
    std::function<void(Outbox&, std::int64_t id)> before;
    OutboxState state;
};

class OutboxRequeueTest : public OutboxTest, public testing::WithParamInterface<RequeueCase> {};

TEST_P(OutboxRequeueTest, AddsNothingAndReportsTheState) {
    const RequeueCase& c = GetParam();
    const OutboxEntry entry = Satnogs(At(9, 15, 30), 7);
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    const std::int64_t id = QueueOne(*outbox, entry);
    c.before(*outbox, id);
    // Closing and opening again means the state has to come from the file, not from memory.
    if (c.reopen) {
        outbox.reset();
        outbox = Open();
        ASSERT_TRUE(outbox);
    }
    const DestinationCounts before = outbox->Counts(Destination::Satnogs);

    // Twice in one call too: the second is already there from the first.
    const std::vector<QueueOutcome> again = Queue(*outbox, {entry, entry});
    ASSERT_EQ(again.size(), 2u);
    for (const QueueOutcome& outcome : again) {
        EXPECT_TRUE(outcome.already);
        EXPECT_EQ(outcome.id, id);
        EXPECT_EQ(outcome.state, c.state);
    }
    const DestinationCounts after = outbox->Counts(Destination::Satnogs);
    EXPECT_EQ(after.waiting, before.waiting);
    EXPECT_EQ(after.sent, before.sent);
    EXPECT_EQ(after.rejected, before.rejected);
    // Both copies found the one row, so the outbox holds exactly one row in total.
    EXPECT_EQ(after.waiting + after.sent + after.rejected, 1);
}

const auto kNothing = [](Outbox&, std::int64_t) {};
const auto kSend = [](Outbox& outbox, std::int64_t id) {
    const std::int64_t ids[] = {id};
    // MarkSent takes a batch of ids, here a batch of one.
    ASSERT_TRUE(outbox.MarkSent(ids));
};
const auto kReject = [](Outbox& outbox, std::int64_t id) {
    ASSERT_TRUE(outbox.MarkRejected(id, "bad frame"));
};

INSTANTIATE_TEST_SUITE_P(
    Cases, OutboxRequeueTest,
    testing::Values(RequeueCase{"Waiting", false, kNothing, OutboxState::Waiting},
                    RequeueCase{"Sent", false, kSend, OutboxState::Sent},
                    RequeueCase{"Rejected", false, kReject, OutboxState::Rejected},
                    RequeueCase{"WaitingAfterReopening", true, kNothing, OutboxState::Waiting},
                    RequeueCase{"SentAfterReopening", true, kSend, OutboxState::Sent},
                    RequeueCase{"RejectedAfterReopening", true, kReject, OutboxState::Rejected}),
    [](const testing::TestParamInfo<RequeueCase>& info) { return info.param.name; });

// Any one part of the key that differs makes another row.
struct KeyCase {
    const char* name;
    // second is an entry differing from kKeyFirst in at most one part of the key. already says
    // whether it must be taken as the same beacon.
    OutboxEntry second;
    bool already;
};

class OutboxKeyTest : public OutboxTest, public testing::WithParamInterface<KeyCase> {};

const OutboxEntry kKeyFirst = Entry(Destination::Satnogs, 99001, Satellite::OkrisA, At(1, 2, 3), 5);

TEST_P(OutboxKeyTest, OnlyTheSameBeaconForTheSameDestinationIsAlreadyThere) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    const std::int64_t first = QueueOne(*outbox, kKeyFirst);
    const std::vector<QueueOutcome> outcome = Queue(*outbox, {GetParam().second});
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_EQ(outcome[0].already, GetParam().already);
    // A beacon already there reports the first row's id. A new one gets an id of its own.
    EXPECT_EQ(outcome[0].id == first, GetParam().already);
}

// The key is destination, NORAD number, satellite, reception second and frame bytes, and each case
// changes one of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutboxKeyTest,
    testing::Values(
        KeyCase{"Same", kKeyFirst, true},
        KeyCase{"OtherDestination",
                Entry(Destination::Influx, 99001, Satellite::OkrisA, At(1, 2, 3), 5), false},
        KeyCase{"OtherNorad", Entry(Destination::Satnogs, 99009, Satellite::OkrisA, At(1, 2, 3), 5),
                false},
        KeyCase{"OtherSatellite",
                Entry(Destination::Satnogs, 99001, Satellite::OkrisB, At(1, 2, 3), 5), false},
        KeyCase{"OtherSecond",
                Entry(Destination::Satnogs, 99001, Satellite::OkrisA, At(1, 2, 4), 5), false},
        KeyCase{"OtherFrame", Entry(Destination::Satnogs, 99001, Satellite::OkrisA, At(1, 2, 3), 6),
                false}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// Runs SQL on the file behind the outbox's back; the first value of the last row, if any.
std::string Sql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value;
    // The helper opens a connection of its own beside the outbox's. If the open or the prepare
    // fails, it returns an empty string.
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                if (const unsigned char* text = sqlite3_column_text(statement, 0))
                    value = reinterpret_cast<const char*>(text);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

TEST_F(OutboxTest, AFrameSharingAnothersHashIsStillABeaconOfItsOwn) {
    // Rows are found by a hash of the frame; two frames of one second with the same hash (made
    // here by rewriting the stored hash) must still be told apart by their bytes.
    const OutboxEntry stored = Satnogs(At(3, 0, 0), 1);
    const OutboxEntry arriving = Satnogs(At(3, 0, 0), 2);
    std::string arriving_hash;
    {
        auto outbox = Open();
        ASSERT_TRUE(outbox);
        // The arriving frame is queued first only to learn its hash, and its row is then deleted,
        // so the stored frame can be given that hash.
        QueueOne(*outbox, arriving);
        arriving_hash = Sql(path_, "SELECT frame_hash FROM outbox");
        ASSERT_FALSE(arriving_hash.empty());
        Sql(path_, "DELETE FROM outbox");
        QueueOne(*outbox, stored);
    }
    // The stored frame now carries the arriving frame's hash under its own bytes, so finding a row
    // by hash alone would wrongly report the arriving frame as already there.
    Sql(path_, "UPDATE outbox SET frame_hash = " + arriving_hash);
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    const std::vector<QueueOutcome> outcome = Queue(*outbox, {arriving});
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_FALSE(outcome[0].already);
    EXPECT_EQ(outbox->Counts(Destination::Satnogs).waiting, 2);
    // Once the arriving frame is truly stored, queueing it again finds its own row.
    EXPECT_EQ(Queue(*outbox, {arriving})[0].id, outcome[0].id);
}

TEST_F(OutboxTest, BeaconsOfOneSecondAreRankedPerDestinationAndSatellite) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    const auto second = At(14, 0, 0);
    // Three frames of OKRIS-A in one second, one queued alone and two together, with others of
    // the same second in between that must not count.
    const std::vector<QueueOutcome> first =
        Queue(*outbox, {Influx(Satellite::OkrisA, second, 1), Satnogs(second, 1),
                        Influx(Satellite::OkrisB, second, 1)});
    // Influx OKRIS-A markers 2 and 3 take ranks 1 and 2, and SatNOGS marker 2 takes rank 1. Influx
    // OKRIS-A marker 1 is already there, and the next second starts again at 0. That adds 4 rows
    // to 3, giving 7.
    const std::vector<QueueOutcome> more =
        Queue(*outbox, {Influx(Satellite::OkrisA, second, 2), Satnogs(second, 2),
                        Influx(Satellite::OkrisA, second, 3), Influx(Satellite::OkrisA, second, 1),
                        Influx(Satellite::OkrisA, second + 1s, 4)});
    ASSERT_EQ(more.size(), 5u);
    EXPECT_TRUE(more[3].already);

    std::map<std::int64_t, int> rank;
    for (Destination d : {Destination::Influx, Destination::Satnogs})
        for (const OutboxRow& row : outbox->Due(d, now_, 100)) rank[row.id] = row.same_second_index;
    ASSERT_EQ(rank.size(), 7u);
    EXPECT_EQ(rank[first[0].id], 0);  // Influx OKRIS-A
    EXPECT_EQ(rank[more[0].id], 1);
    EXPECT_EQ(rank[more[2].id], 2);
    EXPECT_EQ(rank[first[1].id], 0);  // SatNOGS OKRIS-A
    EXPECT_EQ(rank[more[1].id], 1);
    EXPECT_EQ(rank[first[2].id], 0);  // Influx OKRIS-B
    EXPECT_EQ(rank[more[4].id], 0);   // the next second

    // Sending does not free a rank: the next frame of that second still comes after them all.
    const std::int64_t sent[] = {first[0].id};
    ASSERT_TRUE(outbox->MarkSent(sent));
    outbox.reset();
    outbox = Open();
    ASSERT_TRUE(outbox);
    const std::int64_t fourth = QueueOne(*outbox, Influx(Satellite::OkrisA, second, 9));
    int fourth_rank = -1;
    for (const OutboxRow& row : outbox->Due(Destination::Influx, now_, 100))
        if (row.id == fourth) fourth_rank = row.same_second_index;
    // Three rows of Influx OKRIS-A already hold ranks 0 to 2 in that second, one of them sent, so
    // the new frame gets 3, even after reopening.
    EXPECT_EQ(fourth_rank, 3);
}

TEST_F(OutboxTest, MarksMoveRowsAndDueFollowsTheirDueTimes) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    std::vector<std::int64_t> ids;
    for (int k = 0; k < 4; ++k) ids.push_back(QueueOne(*outbox, Satnogs(At(10, 0, k), k)));

    const std::int64_t sent[] = {ids[0]};
    // One row is sent, one rejected and one put off 5 s, which leaves only ids[3] due now.
    ASSERT_TRUE(outbox->MarkSent(sent));
    ASSERT_TRUE(outbox->MarkRejected(ids[1], "400: latitude missing"));
    ASSERT_TRUE(outbox->MarkRetry(ids[2], now_ + 5s, "503 Service Unavailable"));
    EXPECT_EQ(Ids(outbox->Due(Destination::Satnogs, now_, 10)), std::vector<std::int64_t>{ids[3]});
    // One millisecond before its due time the retried row is still held back.
    EXPECT_EQ(Ids(outbox->Due(Destination::Satnogs, now_ + 5s - 1ms, 10)),
              std::vector<std::int64_t>{ids[3]});
    // The retried row keeps its place by reception time once due.
    const std::vector<OutboxRow> later = outbox->Due(Destination::Satnogs, now_ + 5s, 10);
    ASSERT_EQ(Ids(later), (std::vector<std::int64_t>{ids[2], ids[3]}));
    // Each MarkRetry raises attempts by one. Rows never retried stay at 0.
    EXPECT_EQ(later[0].attempts, 1);
    EXPECT_EQ(later[1].attempts, 0);

    // A due time between milliseconds is not offered early.
    ASSERT_TRUE(outbox->MarkRetry(ids[2], now_ + 7s + 300us, "timeout"));
    EXPECT_EQ(Ids(outbox->Due(Destination::Satnogs, now_ + 7s, 10)),
              std::vector<std::int64_t>{ids[3]});
    const std::vector<OutboxRow> retried = outbox->Due(Destination::Satnogs, now_ + 8s, 10);
    ASSERT_EQ(Ids(retried), (std::vector<std::int64_t>{ids[2], ids[3]}));
    // The second retry brings attempts to 2.
    EXPECT_EQ(retried[0].attempts, 2);

    EXPECT_EQ(outbox->RejectionReason(ids[1]), "400: latitude missing");
    // A row that is not rejected has no rejection reason, even though it carries a retry error.
    EXPECT_EQ(outbox->RejectionReason(ids[2]), "") << "waiting, not rejected";
    // States answers for each id in the order given.
    EXPECT_EQ(outbox->States(ids),
              (std::vector<OutboxState>{OutboxState::Sent, OutboxState::Rejected,
                                        OutboxState::Waiting, OutboxState::Waiting}));
}

TEST_F(OutboxTest, MakeDueReleasesOnlyTheDestinationsWaitingRows) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    std::vector<std::int64_t> satnogs;
    for (int k = 0; k < 3; ++k) satnogs.push_back(QueueOne(*outbox, Satnogs(At(10, 0, k), k)));
    const std::int64_t influx = QueueOne(*outbox, Influx(Satellite::OkrisA, At(10, 0, 9), 9));
    ASSERT_TRUE(outbox->MarkRetry(satnogs[0], now_ + 10min, "503"));
    ASSERT_TRUE(outbox->MarkRetry(satnogs[1], now_ + 10min, "503"));
    // A row can be rejected while it waits for a retry. Rejected is then its state, and MakeDue
    // must not bring it back.
    ASSERT_TRUE(outbox->MarkRejected(satnogs[1], "400"));
    ASSERT_TRUE(outbox->MarkRetry(influx, now_ + 10min, "503"));

    // MakeDue makes every waiting row of that destination due at the time given. It leaves
    // rejected rows and other destinations alone.
    ASSERT_TRUE(outbox->MakeDue(Destination::Satnogs, now_));
    EXPECT_EQ(Ids(outbox->Due(Destination::Satnogs, now_, 10)),
              (std::vector<std::int64_t>{satnogs[0], satnogs[2]}));
    EXPECT_TRUE(outbox->Due(Destination::Influx, now_, 10).empty());
    EXPECT_EQ(outbox->States(std::vector<std::int64_t>{satnogs[1]}),
              std::vector<OutboxState>{OutboxState::Rejected});
}

TEST_F(OutboxTest, CountsTellWhatWaitsPerDestination) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    const DestinationCounts empty = outbox->Counts(Destination::Satnogs);
    EXPECT_EQ(empty.waiting + empty.sent + empty.rejected, 0);
    // next_due is empty while nothing waits.
    EXPECT_FALSE(empty.next_due);
    EXPECT_EQ(empty.last_error, "");

    std::vector<std::int64_t> ids;
    for (int k = 0; k < 5; ++k) ids.push_back(QueueOne(*outbox, Satnogs(At(10, 0, k), k)));
    const std::int64_t influx = QueueOne(*outbox, Influx(Satellite::OkrisA, At(10, 0, 0), 0));
    DestinationCounts counts = outbox->Counts(Destination::Satnogs);
    EXPECT_EQ(counts.waiting, 5);
    // A freshly queued row is due at the clock's time when it was queued.
    EXPECT_EQ(counts.next_due, kStart) << "due when queued";

    const std::int64_t sent[] = {ids[0], ids[1]};
    ASSERT_TRUE(outbox->MarkSent(sent));
    // The clock moves between marks, so each error is stamped with a later time and "last" follows
    // the order of the calls.
    now_ += 1s;
    ASSERT_TRUE(outbox->MarkRejected(ids[2], "400: bad frame"));
    now_ += 1s;
    ASSERT_TRUE(outbox->MarkRetry(ids[3], kStart + 60s, "503 Service Unavailable"));
    ASSERT_TRUE(outbox->MarkRetry(ids[4], kStart + 30s, "connection refused"));
    counts = outbox->Counts(Destination::Satnogs);
    EXPECT_EQ(counts.waiting, 2);
    EXPECT_EQ(counts.sent, 2);
    EXPECT_EQ(counts.rejected, 1);
    // next_due is the earliest due time of the waiting rows: 30 s comes before 60 s. last_error is
    // the error of the latest mark.
    EXPECT_EQ(counts.next_due, kStart + 30s);
    EXPECT_EQ(counts.last_error, "connection refused");

    // The latest error goes with its row once that row is sent; the one before it stands.
    now_ += 1s;
    const std::int64_t later_sent[] = {ids[4]};
    ASSERT_TRUE(outbox->MarkSent(later_sent));
    counts = outbox->Counts(Destination::Satnogs);
    EXPECT_EQ(counts.waiting, 1);
    EXPECT_EQ(counts.sent, 3);
    EXPECT_EQ(counts.next_due, kStart + 60s);
    EXPECT_EQ(counts.last_error, "503 Service Unavailable");

    const DestinationCounts other = outbox->Counts(Destination::Influx);
    EXPECT_EQ(other.waiting, 1);
    EXPECT_EQ(other.sent + other.rejected, 0);
    EXPECT_EQ(other.next_due, kStart);
    EXPECT_EQ(other.last_error, "");
    // An id with no row (123456 was never queued) reports Sent, which is also how a purged row
    // reports.
    EXPECT_EQ(outbox->States(std::vector<std::int64_t>{influx, 123456}),
              (std::vector<OutboxState>{OutboxState::Waiting, OutboxState::Sent}))
        << "a row gone counts as sent";
}

TEST_F(OutboxTest, CountsAgreeWithTheRowsAfterAnyMixOfChanges) {
    // The counts are kept apart from the rows; after many changes of every kind they must still
    // be what counting the rows gives.
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    // A fixed seed, so each run takes the same 400 steps and a failure repeats.
    std::mt19937 random(5);
    std::vector<std::int64_t> ids;
    for (int step = 0; step < 400; ++step) {
        const auto pick = [&] {
            return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random)];
        };
        // Kind 0 is forced while no id exists yet, so pick never draws from an empty list.
        const int kind = ids.empty() ? 0 : std::uniform_int_distribution<int>(0, 7)(random);
        const int marker = std::uniform_int_distribution<int>(0, 60)(random);
        // An odd marker goes to SatNOGS, an even one to InfluxDB.
        const Destination destination = marker % 2 ? Destination::Satnogs : Destination::Influx;
        switch (kind) {
            case 0:
            case 1:  // queued, sometimes a beacon already there
                // 61 markers and 7 seconds, so a drawn entry often matches one already queued, and
                // queueing it changes no count.
                ids.push_back(QueueOne(*outbox, Entry(destination, 99001, Satellite::OkrisA,
                                                      At(5, 0, marker % 7), marker)));
                break;
            case 2: {
                // Both picks may hit the same id or a row no longer there.
                const std::int64_t sent[] = {pick(), pick()};
                ASSERT_TRUE(outbox->MarkSent(sent));
                break;
            }
            case 3:
                ASSERT_TRUE(outbox->MarkRejected(pick(), "400"));
                break;
            case 4:
                ASSERT_TRUE(outbox->MarkRetry(pick(), now_ + 1s, "503"));
                break;
            case 5:
                outbox->RetryRejected();
                break;
            case 6:
                // Ten days at a time, so sent rows sooner or later pass the default 30-day purge
                // age.
                now_ += 24h * 10;
                break;
            case 7:
                outbox->PurgeSent();
                break;
        }
    }
    for (const Destination d : {Destination::Satnogs, Destination::Influx}) {
        // The outbox stores destination and state as integers. The counts below take states 0, 1
        // and 2 to be waiting, sent and rejected.
        const std::string where =
            " FROM outbox WHERE destination = " + std::to_string(static_cast<int>(d)) +
            " AND state = ";
        const DestinationCounts counts = outbox->Counts(d);
        EXPECT_EQ(std::to_string(counts.waiting), Sql(path_, "SELECT COUNT(*)" + where + "0"));
        EXPECT_EQ(std::to_string(counts.sent), Sql(path_, "SELECT COUNT(*)" + where + "1"));
        EXPECT_EQ(std::to_string(counts.rejected), Sql(path_, "SELECT COUNT(*)" + where + "2"));
        // Neither destination may end with no rows at all, or the counts would agree trivially.
        EXPECT_GT(counts.waiting + counts.sent + counts.rejected, 0);
    }
}

TEST_F(OutboxTest, RetryRejectedPutsRejectedRowsBackToWaitingDueNow) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    std::vector<std::int64_t> ids;
    for (int k = 0; k < 4; ++k) ids.push_back(QueueOne(*outbox, Satnogs(At(10, 0, k), k)));
    ASSERT_TRUE(outbox->MarkRejected(ids[0], "400: bad frame"));
    ASSERT_TRUE(outbox->MarkRejected(ids[2], "400: bad frame"));
    const std::int64_t sent[] = {ids[1]};
    ASSERT_TRUE(outbox->MarkSent(sent));
    ASSERT_TRUE(outbox->MarkRetry(ids[3], now_ + 1h, "timeout"));

    now_ += 10min;
    // Only the two rejected rows go back. The sent row and the row waiting for a retry are not
    // touched.
    EXPECT_EQ(outbox->RetryRejected(), 2);
    const std::vector<OutboxRow> due = outbox->Due(Destination::Satnogs, now_, 10);
    EXPECT_EQ(Ids(due), (std::vector<std::int64_t>{ids[0], ids[2]}));
    for (const OutboxRow& row : due) EXPECT_EQ(row.attempts, 0) << "a fresh start";
    const DestinationCounts counts = outbox->Counts(Destination::Satnogs);
    EXPECT_EQ(counts.waiting, 3);
    EXPECT_EQ(counts.sent, 1);
    EXPECT_EQ(counts.rejected, 0);
    // Rows put back are due at the time of the call, 10 minutes after the start, and sooner than
    // ids[3]'s retry an hour out.
    EXPECT_EQ(counts.next_due, now_);
    // A second call finds nothing rejected and returns 0.
    EXPECT_EQ(outbox->RetryRejected(), 0);
}

// Sent rows go once their sending is older than the age; waiting and rejected rows never do.
struct PurgeCase {
    // after_sending is how far the clock moves after the row is sent. sent_row_removed is whether
    // PurgeSent must then remove it.
    const char* name;
    std::chrono::system_clock::duration after_sending;
    bool sent_row_removed;
};

class OutboxPurgeTest : public OutboxTest, public testing::WithParamInterface<PurgeCase> {};

TEST_P(OutboxPurgeTest, RemovesOnlySentRowsOlderThanTheAge) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    std::vector<std::int64_t> ids;
    for (int k = 0; k < 3; ++k) ids.push_back(QueueOne(*outbox, Satnogs(At(10, 0, k), k)));
    const std::int64_t sent[] = {ids[0]};
    ASSERT_TRUE(outbox->MarkSent(sent));
    ASSERT_TRUE(outbox->MarkRejected(ids[1], "400: bad frame"));

    now_ += GetParam().after_sending;
    // Without an argument the age is 30 days, and a row goes only once it is strictly older.
    // Exactly 30 days keeps it; 30 days and 1 s removes it.
    EXPECT_EQ(outbox->PurgeSent(), GetParam().sent_row_removed ? 1 : 0);
    const DestinationCounts counts = outbox->Counts(Destination::Satnogs);
    EXPECT_EQ(counts.sent, GetParam().sent_row_removed ? 0 : 1);
    EXPECT_EQ(counts.rejected, 1);
    EXPECT_EQ(counts.waiting, 1);
    // A purged beacon is a new one to the outbox again.
    const std::vector<QueueOutcome> again = Queue(*outbox, {Satnogs(At(10, 0, 0), 0)});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].already, !GetParam().sent_row_removed);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutboxPurgeTest,
                         testing::Values(PurgeCase{"SentJustNow", 0s, false},
                                         PurgeCase{"SentADayLessThan30DaysAgo", 24h * 29, false},
                                         PurgeCase{"SentExactly30DaysAgo", 24h * 30, false},
                                         PurgeCase{"SentJustOver30DaysAgo", 24h * 30 + 1s, true},
                                         PurgeCase{"SentAYearAgo", 24h * 365, true}),
                         [](const testing::TestParamInfo<PurgeCase>& info) {
                             return info.param.name;
                         });

TEST_F(OutboxTest, PurgeTakesTheAgeItIsGiven) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    const std::int64_t ids[] = {QueueOne(*outbox, Satnogs(At(10, 0, 0), 0))};
    ASSERT_TRUE(outbox->MarkSent(ids));
    now_ += 2h;
    // The row was sent 2 h ago. An age of 3 h keeps it and an age of 1 h removes it.
    EXPECT_EQ(outbox->PurgeSent(3h), 0);
    EXPECT_EQ(outbox->PurgeSent(1h), 1);
}

TEST_F(OutboxTest, OnlyOneOutboxOfAFileIsTheSenderAtATime) {
    auto first = Open();
    // Two outboxes on one file, as two programs would have it.
    auto second = Open();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->IsSender());
    EXPECT_TRUE(first->TryBecomeSender());
    EXPECT_TRUE(first->IsSender());
    // Asking again while holding the lock succeeds and changes nothing.
    EXPECT_TRUE(first->TryBecomeSender()) << "it holds the lock already";
    EXPECT_FALSE(second->TryBecomeSender());
    EXPECT_FALSE(second->IsSender());

    // The one that only queues still queues, and the sender sees it.
    const std::int64_t id = QueueOne(*second, Satnogs(At(10, 0, 0), 0));
    EXPECT_EQ(Ids(first->Due(Destination::Satnogs, now_, 10)), std::vector<std::int64_t>{id});

    first.reset();
    // Destroying the first outbox gives up its lock, so the second can take it. A third one then
    // cannot.
    EXPECT_TRUE(second->TryBecomeSender());
    EXPECT_TRUE(second->IsSender());
    auto third = Open();
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->TryBecomeSender());
}

// Runs `child` in a forked process that is then killed, as a program can be at any moment;
// the child signals through a pipe when it is done, and the kill waits for that.
void RunThenKill(
    const std::function<void()>& child, const std::function<void()>& while_alive = [] {}) {
    // The pipe tells the parent the child finished its work. The child closes the read end and the
    // parent closes the write end, so a child that dies early gives end-of-file instead of a read
    // that never returns.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        // The child never returns into the test framework: it ends with _exit or by being killed.
        child();
        const char done = 1;
        // A failed write ends the child without the byte, so the parent sees signalled as false.
        if (::write(ready[1], &done, 1) != 1) ::_exit(2);
        // Killed here, holding whatever it has.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool signalled = ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    // while_alive runs only while the child is known to be alive and done, holding whatever it
    // took, such as the sender lock.
    if (signalled) while_alive();
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(signalled) << "the child failed before it was done";
}

TEST_F(OutboxTest, QueuedBeaconsSurviveTheProgramBeingKilled) {
    const std::vector<OutboxEntry> entries = {Satnogs(At(10, 0, 0), 1), Satnogs(At(10, 0, 1), 2)};
    RunThenKill([&] {
        std::string error;
        // The child opens its own outbox after the fork, with the same fake clock.
        auto outbox = Outbox::Open(path_, error, [this] { return now_; });
        // Exit code 1 without the signal byte marks a failure in the child.
        if (!outbox || outbox->Queue(entries, error).size() != 2) ::_exit(1);
        // Not destroyed: nothing is closed or checkpointed before the kill.
        static_cast<void>(outbox.release());
    });
    // The rows the killed child queued must be readable by a fresh connection, in reception order.
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    const std::vector<OutboxRow> due = outbox->Due(Destination::Satnogs, now_, 10);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].beacon.frame, entries[0].beacon.frame);
    EXPECT_EQ(due[1].beacon.frame, entries[1].beacon.frame);
}

TEST_F(OutboxTest, TheSenderLockGoesWithAKilledProcess) {
    // The parent opens the file only once the child has it: a SQLite connection must not be
    // carried across fork.
    std::unique_ptr<Outbox> outbox;
    RunThenKill(
        [&] {
            std::string error;
            // No clock is passed, and only the lock matters here.
            auto sender = Outbox::Open(path_, error);
            if (!sender || !sender->TryBecomeSender()) ::_exit(1);
            static_cast<void>(sender.release());
        },
        [&] {
            outbox = Open();
            ASSERT_TRUE(outbox);
            // The child still holds the lock, so this outbox cannot take it.
            EXPECT_FALSE(outbox->TryBecomeSender()) << "the other process sends";
        });
    ASSERT_TRUE(outbox);
    // The kill released the child's lock, so the same outbox can now take it.
    EXPECT_TRUE(outbox->TryBecomeSender());
}

TEST_F(OutboxTest, EverythingSurvivesClosingAndReopening) {
    std::vector<OutboxEntry> entries;
    for (int k = 0; k < 6; ++k) entries.push_back(Satnogs(At(10, 0, k), k));
    std::vector<std::int64_t> ids;
    {
        auto outbox = Open();
        ASSERT_TRUE(outbox);
        for (const QueueOutcome& outcome : Queue(*outbox, entries)) ids.push_back(outcome.id);
        ASSERT_EQ(ids.size(), 6u);
        const std::int64_t sent[] = {ids[0]};
        ASSERT_TRUE(outbox->MarkSent(sent));
        ASSERT_TRUE(outbox->MarkRejected(ids[1], "400: bad frame"));
        ASSERT_TRUE(outbox->MarkRetry(ids[2], now_ + 90s, "503 Service Unavailable"));
    }
    // Of six rows, one was sent and one rejected, which leaves four waiting, ids[2] among them
    // with its retry error and due time.
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    const DestinationCounts counts = outbox->Counts(Destination::Satnogs);
    EXPECT_EQ(counts.waiting, 4);
    EXPECT_EQ(counts.sent, 1);
    EXPECT_EQ(counts.rejected, 1);
    EXPECT_EQ(counts.last_error, "503 Service Unavailable");
    EXPECT_EQ(outbox->RejectionReason(ids[1]), "400: bad frame");
    const std::vector<OutboxRow> due = outbox->Due(Destination::Satnogs, now_ + 90s, 10);
    // At 90 s the retried row is due again and comes first by reception time, with its attempt
    // count of 1 kept.
    ASSERT_EQ(Ids(due), (std::vector<std::int64_t>{ids[2], ids[3], ids[4], ids[5]}));
    EXPECT_EQ(due[0].attempts, 1);
    for (std::size_t k = 0; k < due.size(); ++k)
        EXPECT_EQ(due[k].beacon.frame, entries[k + 2].beacon.frame);
}

// A file entry with fixed values in its second and third fields, so equality between entries
// depends only on path, beacon count and done.
QueueingFile Named(const std::string& path, std::int64_t beacons, bool done = false) {
    return {path, 4096, 1714557600123456789, beacons, done};
}

TEST_F(OutboxTest, FilesBeingQueuedStayNamedWithTheirCountAcrossAKillUntilDone) {
    const std::vector<OutboxEntry> first = {Satnogs(At(10, 0, 0), 1), Satnogs(At(10, 0, 1), 2)};
    RunThenKill([&] {
        std::string error;
        auto outbox = Outbox::Open(path_, error, [this] { return now_; });
        const QueueingFile both[] = {Named("/c/a.kss", 0), Named("/c/b.kss", 0)};
        const QueueingFile a_progress[] = {Named("/c/a.kss", 2)};
        // Both files are named before any beacon. The batch records that a.kss has given 2
        // beacons, in the same call that queues them.
        if (!outbox || !outbox->NameQueueingFiles(both, error) ||
            outbox->Queue(first, error, a_progress).size() != 2)
            ::_exit(1);
        static_cast<void>(outbox.release());
    });
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    // After the kill both files are still named: a.kss with 2 and b.kss with 0.
    EXPECT_EQ(outbox->QueueingFiles(),
              (std::vector<QueueingFile>{Named("/c/a.kss", 2), Named("/c/b.kss", 0)}));
    EXPECT_EQ(outbox->Due(Destination::Satnogs, now_, 10).size(), 2u);

    // The last batch of a.kss finishes it; b.kss, never read, stays named.
    const std::vector<OutboxEntry> last = {Satnogs(At(10, 0, 2), 3)};
    const QueueingFile a_done[] = {Named("/c/a.kss", 3, true)};
    std::string error;
    // A progress entry marked done removes its file from the list, in the call that queues the
    // last batch.
    EXPECT_EQ(outbox->Queue(last, error, a_done).size(), 1u);
    EXPECT_EQ(error, "");
    EXPECT_EQ(outbox->QueueingFiles(), (std::vector<QueueingFile>{Named("/c/b.kss", 0)}));
    // Named again by a later run (the file read anew), then done without another beacon.
    const QueueingFile b_again[] = {Named("/c/b.kss", 0)};
    const QueueingFile b_done[] = {Named("/c/b.kss", 0, true)};
    EXPECT_TRUE(outbox->NameQueueingFiles(b_again, error)) << error;
    // An empty batch still applies the progress entry, so b.kss is finished without another
    // beacon.
    EXPECT_EQ(outbox->Queue({}, error, b_done).size(), 0u);
    EXPECT_EQ(error, "");
    EXPECT_EQ(outbox->QueueingFiles(), std::vector<QueueingFile>{});
}

TEST_F(OutboxTest, AFileCountNeverRunsAheadOfTheRowsQueued) {
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    std::string error;
    const QueueingFile named[] = {Named("/c/a.kss", 0)};
    ASSERT_TRUE(outbox->NameQueueingFiles(named, error)) << error;
    // The batch fails at its second row: neither its rows nor the file's count are kept.
    Sql(path_,
        "CREATE TRIGGER refuse BEFORE INSERT ON outbox WHEN NEW.reception % 2 = 1 "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const std::vector<OutboxEntry> batch = {Satnogs(At(10, 0, 0), 1), Satnogs(At(10, 0, 1), 2)};
    const QueueingFile progress[] = {Named("/c/a.kss", 2, true)};
    // The failed batch returns no outcomes and its error carries SQLite's message. The first row
    // is not kept and a.kss keeps its count of 0, so rows and count are kept or dropped together.
    EXPECT_TRUE(outbox->Queue(batch, error, progress).empty());
    EXPECT_NE(error.find("disk full"), std::string::npos) << error;
    EXPECT_EQ(outbox->QueueingFiles(), std::vector<QueueingFile>{Named("/c/a.kss", 0)});
    EXPECT_EQ(outbox->Counts(Destination::Satnogs).waiting, 0);
}

TEST_F(OutboxTest, AnOutboxWithoutTheFilesTableGetsIt) {
    ASSERT_TRUE(Open());
    // As the first program of this schema left it.
    Sql(path_, "DROP TABLE queueing_files");
    // Opening creates the missing table and leaves user_version at 1.
    auto outbox = Open();
    ASSERT_TRUE(outbox);
    std::string error;
    const QueueingFile named[] = {Named("/c/a.kss", 0)};
    EXPECT_TRUE(outbox->NameQueueingFiles(named, error)) << error;
    EXPECT_EQ(outbox->QueueingFiles(), std::vector<QueueingFile>{Named("/c/a.kss", 0)});
    EXPECT_EQ(Sql(path_, "PRAGMA user_version"), "1");
}

TEST_F(OutboxTest, TheFileIsVersionedAndWriteAheadLogged) {
    ASSERT_TRUE(Open());
    EXPECT_EQ(Sql(path_, "PRAGMA user_version"), "1");
    EXPECT_EQ(Sql(path_, "PRAGMA journal_mode"), "wal");
}

TEST_F(OutboxTest, AnOutboxOfANewerProgramIsRefusedUntouched) {
    ASSERT_TRUE(Open());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // The version is set through a connection of its own, so Open sees a file it did not write.
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    std::string error;
    // A newer schema is refused with a message giving its number, and user_version stays 2.
    EXPECT_FALSE(Outbox::Open(path_, error));
    EXPECT_EQ(error, "cannot open " + path_.string() +
                         ": it was made by a newer version of the program (outbox schema 2)");
    EXPECT_EQ(Sql(path_, "PRAGMA user_version"), "2");
}

// Places an outbox cannot be made in: the error names the path and why.
struct UnusableCase {
    const char* name;
    // Prepares the place and gives the outbox path; empty: the case cannot be made here.
    std::function<std::string(const TempFolder&)> place;
    // verb picks the prefix of the error. reason must appear somewhere in it, and an empty reason
    // matches any text.
    std::string verb;    // "create" or "open"
    std::string reason;  // part of the error after the path
};

class OutboxPlaceTest : public testing::TestWithParam<UnusableCase> {};

TEST_P(OutboxPlaceTest, OpenNamesThePathAndTheReason) {
    const UnusableCase& c = GetParam();
    TempFolder temp;
    const std::string path = c.place(temp);
    // An empty path skips the case, either because the process runs as root or because the place
    // does not exist on this system.
    if (path.empty())
        GTEST_SKIP() << (::geteuid() == 0 ? "running as root, whom file modes do not stop"
                                          : "no such place here");
    std::string error;
    EXPECT_FALSE(Outbox::Open(path, error));
    // rfind at position 0 checks that the error starts with "cannot <verb> <path>: ".
    EXPECT_EQ(error.rfind("cannot " + c.verb + " " + path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    std::error_code ec;
    // The folder gets its rights back so the temporary folder can be deleted. ec swallows the
    // error when a case made no "locked" folder.
    fs::permissions(temp.path() / "locked", fs::perms::owner_all, ec);  // for the clean-up
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutboxPlaceTest,
    testing::Values(
        UnusableCase{"ReadOnlyFolder",
                     [](const TempFolder& t) {
                         // Root ignores file modes, so the open would succeed and the case cannot
                         // be made.
                         if (::geteuid() == 0) return std::string();
                         const fs::path locked = t.path() / "locked";
                         fs::create_directories(locked);
                         // Read and enter, but no write, so no file can be created inside.
                         fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
                         return (locked / "outbox.sqlite").string();
                     },
                     "create", "Permission denied"},
        UnusableCase{"BelowAReadOnlyFolder",
                     [](const TempFolder& t) {
                         if (::geteuid() == 0) return std::string();
                         const fs::path locked = t.path() / "locked";
                         fs::create_directories(locked);
                         fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
                         // The missing "okris" folder cannot be created below the read-only
                         // folder.
                         return (locked / "okris" / "outbox.sqlite").string();
                     },
                     "create", "Permission denied"},
        UnusableCase{"ReadOnlyFile",
                     [](const TempFolder& t) {
                         if (::geteuid() == 0) return std::string();
                         const std::string path = t / "outbox.sqlite";
                         {
                             std::string error;
                             // A working outbox is created first, so the open that fails meets an
                             // existing file.
                             if (!Outbox::Open(path, error)) return std::string();
                         }
                         // The file becomes read-only for its owner after it was created.
                         fs::permissions(path, fs::perms::owner_read);
                         return path;
                     },
                     "open", "Permission denied"},
        UnusableCase{"FileInAReadOnlyFolder",
                     [](const TempFolder& t) {
                         if (::geteuid() == 0) return std::string();
                         const fs::path locked = t.path() / "locked";
                         const std::string path = (locked / "outbox.sqlite").string();
                         {
                             std::string error;
                             if (!Outbox::Open(path, error)) return std::string();
                         }
                         // The file can still be written, but its folder no longer can. The
                         // expected reason names the folder.
                         fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
                         return path;
                     },
                     "open", "/locked is not writable (Permission denied)"},
        // Root too: no mode lets these through.
        UnusableCase{"FolderIsAFile",
                     [](const TempFolder& t) {
                         // A plain file stands where a folder is needed.
                         WriteFile(t / "okris", "x");
                         return (t.path() / "okris" / "outbox.sqlite").string();
                     },
                     "create", "is a file, not a folder"},
        UnusableCase{"BelowAFile",
                     [](const TempFolder& t) {
                         WriteFile(t / "plain", "x");
                         // "plain" is a file, so no path can go below it and creating the folders
                         // fails.
                         return (t.path() / "plain" / "okris" / "outbox.sqlite").string();
                     },
                     "create", "Not a directory"},
        UnusableCase{"OnAFileSystemThatTakesNoFolders",
                     [](const TempFolder&) {
                         // /sys refuses new folders. Where it is absent the case is skipped.
                         if (!fs::is_directory("/sys/kernel")) return std::string();
                         return std::string("/sys/okris-outbox-test/outbox.sqlite");
                     },
                     "create", ""},
        UnusableCase{"PathIsAFolder",
                     [](const TempFolder& t) {
                         // A folder stands where the outbox file should be.
                         fs::create_directories(t.path() / "outbox.sqlite");
                         return t / "outbox.sqlite";
                     },
                     "open", "Is a directory"},
        UnusableCase{"NotADatabase",
                     [](const TempFolder& t) {
                         // 4096 bytes of text without a SQLite header, so SQLite refuses the file.
                         WriteFile(t / "outbox.sqlite", std::string(4096, 'x'));
                         return t / "outbox.sqlite";
                     },
                     "open", "not a database"}),
    [](const testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace okris
