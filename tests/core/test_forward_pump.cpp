// The forwarding pump without sockets: a real outbox in a temporary folder, a clock the test sets,
// and answers handed to Finish as a server would have given them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/capture_test_support.h"
#include "core/forward_test_support.h"
#include "forward/forward_pump.h"

namespace okris {
namespace {

using namespace std::chrono_literals;
using test_support::Received;
using test_support::TempFolder;
using TimePoint = std::chrono::system_clock::time_point;

constexpr int kNoradA = 43803;
constexpr int kNoradB = 43804;

StationSettings Configured() {
    StationSettings station;
    station.callsign = "DL1ABC";
    station.locator = "JO62QM";
    station.norad_a = kNoradA;
    station.norad_b = kNoradB;
    station.satnogs_forward = true;
    station.satnogs_url = "http://127.0.0.1:9/api/telemetry/";
    station.influx_url = "http://127.0.0.1:9/write?db=okris";
    return station;
}

StationSettings SatnogsOnly() {
    StationSettings station = Configured();
    station.influx_url.clear();
    return station;
}

StationSettings InfluxOnly() {
    StationSettings station = Configured();
    station.satnogs_forward = false;
    return station;
}

HttpReply Status(int status, std::string body = {},
                 std::vector<std::pair<std::string, std::string>> headers = {}) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    return reply;
}

HttpReply NoAnswer(std::string why) {
    HttpReply reply;
    reply.transport_error = std::move(why);
    return reply;
}

std::size_t Lines(const std::string& body) {
    return static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) + 1;
}

// An outbox and a pump on one clock the test moves.
class PumpTest : public testing::Test {
  protected:
    void SetUp() override { Open(Configured()); }

    void Open(StationSettings station) {
        pump.reset();
        outbox.reset();
        std::string error;
        outbox = Outbox::Open(folder.path() / "outbox.sqlite", error, [this] { return now; });
        ASSERT_TRUE(outbox) << error;
        pump = std::make_unique<ForwardPump>(
            *outbox, std::move(station), [this] { return now; }, 7);
        PassInfluxCheck();
    }

    // InfluxDB is asked its version before the first write: here it says 1.x, which takes
    // every INFLUX_URL form these cases use.
    void PassInfluxCheck() {
        if (!pump->Station().InfluxOn()) return;
        for (const ForwardPump::Pending& pending : pump->Start()) {
            ASSERT_TRUE(pending.request.url.ends_with("/ping")) << pending.request.url;
            pump->Finish(pending.token, Status(204, {}, {{"X-Influxdb-Version", "1.8.10"}}));
        }
    }

    std::vector<QueueOutcome> Queue(const ReceivedBeacon& beacon) {
        std::string error;
        std::vector<QueueOutcome> outcomes = pump->Queue(beacon, error);
        EXPECT_EQ(error, "");
        return outcomes;
    }
    // Queues beacons 1..count; the row ids of `destination`.
    std::vector<std::int64_t> QueueMany(int count, Destination destination) {
        std::vector<std::int64_t> ids;
        for (int k = 1; k <= count; ++k) {
            const std::vector<OutboxEntry> entries = OutboxEntriesFor(pump->Station(), Received(k));
            const std::vector<QueueOutcome> outcomes = Queue(Received(k));
            for (std::size_t e = 0; e < entries.size() && e < outcomes.size(); ++e)
                if (entries[e].destination == destination) ids.push_back(outcomes[e].id);
        }
        return ids;
    }

    std::vector<ForwardPump::Pending> StartTo(Destination destination) {
        std::vector<ForwardPump::Pending> to;
        for (ForwardPump::Pending& pending : pump->Start())
            if (pending.destination == destination) to.push_back(std::move(pending));
        return to;
    }

    DestinationStatus StatusOf(Destination destination) {
        for (const DestinationStatus& d : pump->Status().destinations)
            if (d.destination == destination) return d;
        ADD_FAILURE() << "no status for " << DestinationName(destination);
        return {};
    }

    TempFolder folder;
    TimePoint now = TimePoint(1'780'000'000s);
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<ForwardPump> pump;
};

// --- Which entries a beacon gives ---------------------------------------------------------

struct EntriesCase {
    const char* name;
    bool satnogs_forward;
    std::optional<int> norad_a;
    bool influx;
    Satellite satellite;
    std::vector<std::pair<Destination, int>> expected;
};

class OutboxEntriesTest : public testing::TestWithParam<EntriesCase> {};

TEST_P(OutboxEntriesTest, FollowTheSettings) {
    const EntriesCase& c = GetParam();
    StationSettings station = Configured();
    station.satnogs_forward = c.satnogs_forward;
    station.norad_a = c.norad_a;
    station.norad_b.reset();
    if (!c.influx) station.influx_url.clear();
    const ReceivedBeacon beacon = Received(5, c.satellite);
    std::vector<std::pair<Destination, int>> got;
    for (const OutboxEntry& entry : OutboxEntriesFor(station, beacon)) {
        got.emplace_back(entry.destination, entry.norad);
        EXPECT_EQ(entry.beacon.frame, beacon.frame);
        EXPECT_EQ(entry.beacon.reception_time, beacon.reception_time);
        EXPECT_EQ(entry.beacon.satellite, beacon.satellite);
    }
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, OutboxEntriesTest,
    testing::Values(
        EntriesCase{"nothing_on", false, kNoradA, false, Satellite::OkrisA, {}},
        EntriesCase{"satnogs_with_norad",
                    true,
                    kNoradA,
                    false,
                    Satellite::OkrisA,
                    {{Destination::Satnogs, kNoradA}}},
        EntriesCase{"satnogs_without_norad", true, {}, false, Satellite::OkrisA, {}},
        EntriesCase{
            "satnogs_other_satellite_without_norad", true, kNoradA, false, Satellite::OkrisB, {}},
        EntriesCase{
            "influx_without_norad", true, {}, true, Satellite::OkrisA, {{Destination::Influx, 0}}},
        EntriesCase{"influx_only_with_norad",
                    false,
                    kNoradA,
                    true,
                    Satellite::OkrisA,
                    {{Destination::Influx, kNoradA}}},
        EntriesCase{"both",
                    true,
                    kNoradA,
                    true,
                    Satellite::OkrisA,
                    {{Destination::Satnogs, kNoradA}, {Destination::Influx, kNoradA}}}),
    [](const testing::TestParamInfo<EntriesCase>& info) { return std::string(info.param.name); });

TEST_F(PumpTest, QueueingTheSameBeaconAgainAddsNothing) {
    const std::vector<QueueOutcome> first = Queue(Received(1));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FALSE(first[0].already);
    const std::vector<QueueOutcome> again = Queue(Received(1));
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(again[0].already);
    EXPECT_EQ(again[0].id, first[0].id);
    EXPECT_EQ(outbox->Counts(Destination::Satnogs).waiting, 1);
}

// --- Requests in flight -------------------------------------------------------------------

TEST_F(PumpTest, SatnogsKeepsAtMostFourRequestsOutAndNeverARowTwice) {
    Open(SatnogsOnly());
    QueueMany(10, Destination::Satnogs);
    // Until the server has answered, one request at a time.
    const std::vector<ForwardPump::Pending> first = pump->Start();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(pump->Start().empty()) << "a second request before the server answered";
    pump->Finish(first[0].token, Status(201));
    std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), static_cast<std::size_t>(kRequestsInFlight));
    EXPECT_TRUE(pump->Start().empty()) << "a fifth request while four are out";
    std::set<std::string> bodies = {first[0].request.body};
    int requests = 1;
    while (!out.empty()) {
        const ForwardPump::Pending done = out.front();
        out.erase(out.begin());
        ++requests;
        EXPECT_EQ(done.destination, Destination::Satnogs);
        EXPECT_TRUE(bodies.insert(done.request.body).second) << "sent twice: " << done.request.body;
        pump->Finish(done.token, Status(201));
        for (ForwardPump::Pending& more : pump->Start()) out.push_back(std::move(more));
        EXPECT_LE(out.size(), static_cast<std::size_t>(kRequestsInFlight));
        EXPECT_EQ(pump->InFlight(), static_cast<std::int64_t>(out.size()));
    }
    EXPECT_EQ(requests, 10);
    EXPECT_EQ(outbox->Counts(Destination::Satnogs).sent, 10);
    EXPECT_EQ(outbox->Counts(Destination::Satnogs).waiting, 0);
}

TEST_F(PumpTest, InfluxSendsBatchesOfAtMostFiveHundredPointsFourAtATime) {
    Open(InfluxOnly());
    const int beacons = (kRequestsInFlight + 1) * static_cast<int>(kInfluxBatch) + 100;
    QueueMany(beacons, Destination::Influx);
    // Until the server has answered, one request at a time.
    const std::vector<ForwardPump::Pending> first = StartTo(Destination::Influx);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Lines(first[0].request.body), kInfluxBatch);
    pump->Finish(first[0].token, Status(204));
    const std::vector<ForwardPump::Pending> out = StartTo(Destination::Influx);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(kRequestsInFlight));
    std::set<std::string> lines;
    for (const ForwardPump::Pending& pending : out) {
        EXPECT_EQ(Lines(pending.request.body), kInfluxBatch);
        std::size_t begin = 0;
        while (begin < pending.request.body.size()) {
            std::size_t end = pending.request.body.find('\n', begin);
            if (end == std::string::npos) end = pending.request.body.size();
            EXPECT_TRUE(lines.insert(pending.request.body.substr(begin, end - begin)).second);
            begin = end + 1;
        }
    }
    EXPECT_TRUE(pump->Start().empty());
    pump->Finish(out[0].token, Status(204));
    const std::vector<ForwardPump::Pending> rest = StartTo(Destination::Influx);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(Lines(rest[0].request.body), 100u);
    EXPECT_EQ(outbox->Counts(Destination::Influx).sent,
              static_cast<std::int64_t>(2 * kInfluxBatch));
}

// --- What an answer does to the row -------------------------------------------------------

struct AnswerCase {
    const char* name;
    HttpReply reply;
    OutboxState state;
    // Waiting rows: not due this long after the answer, due this long after it.
    std::chrono::milliseconds not_due_at{0};
    std::chrono::milliseconds due_at{0};
};

class SatnogsAnswerTest : public PumpTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(SatnogsAnswerTest, DecidesTheRowsState) {
    const AnswerCase& c = GetParam();
    Open(SatnogsOnly());
    const std::int64_t id = Queue(Received(1)).at(0).id;
    const std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), 1u);
    pump->Finish(out[0].token, c.reply);
    ASSERT_EQ(outbox->States(std::vector<std::int64_t>{id}), std::vector<OutboxState>{c.state});
    EXPECT_EQ(pump->InFlight(), 0);
    const DestinationStatus status = StatusOf(Destination::Satnogs);
    EXPECT_EQ(status.settings_error, "");
    switch (c.state) {
        case OutboxState::Sent:
            EXPECT_EQ(status.counts.sent, 1);
            EXPECT_EQ(pump->NextWake(), std::nullopt);
            break;
        case OutboxState::Rejected:
            EXPECT_NE(outbox->RejectionReason(id).find("blank"), std::string::npos)
                << outbox->RejectionReason(id);
            EXPECT_EQ(status.counts.rejected, 1);
            now += 24h;
            EXPECT_TRUE(pump->Start().empty()) << "a rejected beacon was sent again";
            break;
        case OutboxState::Waiting: {
            EXPECT_NE(status.last_error, "");
            const TimePoint answered = now;
            now = answered + c.not_due_at;
            EXPECT_TRUE(pump->Start().empty()) << "retried before its delay";
            ASSERT_TRUE(pump->NextWake());
            EXPECT_GT(*pump->NextWake(), now);
            EXPECT_LE(*pump->NextWake(), answered + c.due_at);
            now = answered + c.due_at;
            const std::vector<ForwardPump::Pending> again = pump->Start();
            ASSERT_EQ(again.size(), 1u) << "not retried after its delay";
            EXPECT_EQ(again[0].request.body, out[0].request.body);
            pump->Finish(again[0].token, Status(201));
            EXPECT_EQ(outbox->States(std::vector<std::int64_t>{id}),
                      std::vector<OutboxState>{OutboxState::Sent});
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SatnogsAnswerTest,
    testing::Values(
        AnswerCase{"created", Status(201), OutboxState::Sent},
        AnswerCase{"bad_field", Status(400, R"({"frame": ["This field may not be blank."]})"),
                   OutboxState::Rejected},
        AnswerCase{"server_error", Status(500, "oops"), OutboxState::Waiting, 400ms, 1000ms},
        AnswerCase{"unavailable", Status(503), OutboxState::Waiting, 400ms, 1000ms},
        AnswerCase{"too_many_with_retry_after", Status(429, "", {{"retry-after", "120"}}),
                   OutboxState::Waiting, 119s, 120s},
        AnswerCase{"no_answer", NoAnswer("connection refused"), OutboxState::Waiting, 400ms,
                   1000ms}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(PumpTest, RetriesWaitLongerEachTime) {
    Open(SatnogsOnly());
    Queue(Received(1));
    std::vector<std::chrono::milliseconds> waits;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::vector<ForwardPump::Pending> out = pump->Start();
        ASSERT_EQ(out.size(), 1u) << "attempt " << attempt;
        pump->Finish(out[0].token, Status(503));
        ASSERT_TRUE(pump->NextWake());
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(*pump->NextWake() - now);
        waits.push_back(wait);
        now += wait;
    }
    // Half to all of 1, 2, 4, 8, 16 s.
    for (std::size_t k = 0; k < waits.size(); ++k) {
        const std::chrono::milliseconds full = kFirstRetryDelay * (1 << k);
        EXPECT_GE(waits[k], full / 2) << k;
        EXPECT_LE(waits[k], full) << k;
    }
}

TEST_F(PumpTest, DestinationTurnedOffKeepsItsBeaconsWaiting) {
    const std::vector<std::int64_t> ids = QueueMany(2, Destination::Influx);
    pump->SetStation(SatnogsOnly());
    for (const ForwardPump::Pending& pending : pump->Start())
        EXPECT_EQ(pending.destination, Destination::Satnogs);
    EXPECT_EQ(outbox->States(ids), std::vector<OutboxState>(2, OutboxState::Waiting));
    pump->SetStation(Configured());
    EXPECT_EQ(StartTo(Destination::Influx).size(), 1u);
}

// --- Settings errors ----------------------------------------------------------------------

TEST_F(PumpTest, InfluxTokenRefusedPausesUntilNewSettings) {
    Open(InfluxOnly());
    const std::vector<std::int64_t> ids = QueueMany(3, Destination::Influx);
    const std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), 1u);
    pump->Finish(out[0].token, Status(401, R"({"error":"authorization failed"})"));
    EXPECT_EQ(outbox->States(ids), std::vector<OutboxState>(3, OutboxState::Waiting));
    EXPECT_NE(StatusOf(Destination::Influx).settings_error, "");
    EXPECT_EQ(StatusOf(Destination::Influx).settings_key, SettingKey::InfluxToken);
    EXPECT_EQ(outbox->Counts(Destination::Influx).waiting, 3);
    now += 1h;
    EXPECT_TRUE(pump->Start().empty()) << "a paused destination was sent to";
    EXPECT_EQ(pump->NextWake(), std::nullopt);

    pump->SetStation(InfluxOnly());
    EXPECT_EQ(StatusOf(Destination::Influx).settings_error, "");
    EXPECT_EQ(StatusOf(Destination::Influx).settings_key, std::nullopt);
    const std::vector<ForwardPump::Pending> resumed = pump->Start();
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_EQ(Lines(resumed[0].request.body), 3u);
}

TEST_F(PumpTest, MissingDatabaseIsNamedAndPauses) {
    Open(InfluxOnly());
    Queue(Received(1));
    const std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), 1u);
    pump->Finish(out[0].token, Status(404, R"({"error":"database not found: \"okris\""})"));
    const std::string error = StatusOf(Destination::Influx).settings_error;
    EXPECT_NE(error.find("okris"), std::string::npos) << error;
    EXPECT_NE(error.find("CREATE DATABASE"), std::string::npos) << error;
    EXPECT_TRUE(pump->Start().empty());
}

TEST_F(PumpTest, SatnogsRefusingTheStationsPositionPauses) {
    Open(SatnogsOnly());
    const std::vector<std::int64_t> ids = QueueMany(3, Destination::Satnogs);
    const std::vector<ForwardPump::Pending> first = pump->Start();
    ASSERT_EQ(first.size(), 1u);
    pump->Finish(first[0].token, Status(201));
    const std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), 2u);
    pump->Finish(out[0].token,
                 Status(400, R"({"non_field_errors": ["latitude and longitude are required"]})"));
    // The other answer arrives after the pause and still counts.
    pump->Finish(out[1].token, Status(201));
    EXPECT_NE(StatusOf(Destination::Satnogs).settings_error, "");
    EXPECT_EQ(
        outbox->States(ids),
        (std::vector<OutboxState>{OutboxState::Sent, OutboxState::Waiting, OutboxState::Sent}));
    EXPECT_TRUE(pump->Start().empty());
    pump->SetStation(SatnogsOnly());
    EXPECT_EQ(pump->Start().size(), 1u);
}

TEST_F(PumpTest, SettingsErrorAboutReplacedSettingsDoesNotPause) {
    Open(InfluxOnly());
    Queue(Received(1));
    const std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), 1u);
    StationSettings fixed = InfluxOnly();
    fixed.influx_token = "new-token";
    pump->SetStation(fixed);
    pump->Finish(out[0].token, Status(401));
    EXPECT_EQ(StatusOf(Destination::Influx).settings_error, "");
    PassInfluxCheck();
    const std::vector<ForwardPump::Pending> again = pump->Start();
    ASSERT_EQ(again.size(), 1u) << "the new settings were not tried";
}

struct IncompleteStationCase {
    const char* name;
    void (*spoil)(StationSettings&);
    const char* named;  // the key the settings error names
};

class IncompleteStationTest : public PumpTest,
                              public testing::WithParamInterface<IncompleteStationCase> {};

TEST_P(IncompleteStationTest, HoldsSatnogsWithASettingsError) {
    StationSettings station = SatnogsOnly();
    GetParam().spoil(station);
    Open(station);
    const std::int64_t id = Queue(Received(1)).at(0).id;
    EXPECT_TRUE(pump->Start().empty());
    const std::string error = StatusOf(Destination::Satnogs).settings_error;
    EXPECT_NE(error.find(GetParam().named), std::string::npos) << error;
    const std::optional<SettingKey> key = StatusOf(Destination::Satnogs).settings_key;
    ASSERT_TRUE(key.has_value()) << error;
    EXPECT_NE(error.find(SettingName(*key)), std::string::npos) << error;
    EXPECT_EQ(outbox->States(std::vector<std::int64_t>{id}),
              std::vector<OutboxState>{OutboxState::Waiting});
    pump->SetStation(SatnogsOnly());
    EXPECT_EQ(pump->Start().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Station, IncompleteStationTest,
    testing::Values(IncompleteStationCase{"no_callsign",
                                          [](StationSettings& s) { s.callsign.clear(); },
                                          "STATION_CALLSIGN"},
                    IncompleteStationCase{"no_position",
                                          [](StationSettings& s) { s.locator.clear(); },
                                          "STATION_LOCATOR"},
                    IncompleteStationCase{"only_a_latitude",
                                          [](StationSettings& s) {
                                              s.locator.clear();
                                              s.latitude = 50.0;
                                          },
                                          "STATION_LONGITUDE"}),
    [](const testing::TestParamInfo<IncompleteStationCase>& info) {
        return std::string(info.param.name);
    });

// --- InfluxDB batches ---------------------------------------------------------------------

TEST_F(PumpTest, RejectedInfluxBatchIsTriedPointByPoint) {
    Open(InfluxOnly());
    const std::vector<std::int64_t> ids = QueueMany(3, Destination::Influx);
    const std::vector<ForwardPump::Pending> batch = pump->Start();
    ASSERT_EQ(batch.size(), 1u);
    ASSERT_EQ(Lines(batch[0].request.body), 3u);
    pump->Finish(batch[0].token, Status(400, R"({"error":"partial write: field type conflict"})"));
    EXPECT_EQ(outbox->States(ids), std::vector<OutboxState>(3, OutboxState::Waiting))
        << "a whole batch was rejected for one point";
    const std::vector<ForwardPump::Pending> alone = pump->Start();
    ASSERT_EQ(alone.size(), 3u);
    std::set<std::string> lines;
    for (const ForwardPump::Pending& pending : alone) {
        EXPECT_EQ(Lines(pending.request.body), 1u);
        lines.insert(pending.request.body);
    }
    EXPECT_EQ(lines.size(), 3u);
    // The second point (of the second beacon) is the bad one.
    const std::string& body = batch[0].request.body;
    const std::size_t first_end = body.find('\n');
    const std::string bad =
        body.substr(first_end + 1, body.find('\n', first_end + 1) - first_end - 1);
    for (const ForwardPump::Pending& pending : alone)
        pump->Finish(pending.token, pending.request.body == bad
                                        ? Status(400, R"({"error":"field type conflict"})")
                                        : Status(204));
    EXPECT_EQ(
        outbox->States(ids),
        (std::vector<OutboxState>{OutboxState::Sent, OutboxState::Rejected, OutboxState::Sent}));
    EXPECT_TRUE(pump->Start().empty());
}

TEST_F(PumpTest, TransientInfluxFailureRetriesTheBatchTogether) {
    Open(InfluxOnly());
    const std::vector<std::int64_t> ids = QueueMany(3, Destination::Influx);
    const std::vector<ForwardPump::Pending> batch = pump->Start();
    ASSERT_EQ(batch.size(), 1u);
    pump->Finish(batch[0].token, Status(503, "", {{"Retry-After", "30"}}));
    now += 29s;
    EXPECT_TRUE(pump->Start().empty());
    now += 1s;
    const std::vector<ForwardPump::Pending> again = pump->Start();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].request.body, batch[0].request.body);
}

// --- Waking -------------------------------------------------------------------------------

TEST_F(PumpTest, NextWakeFollowsTheEarliestRowThatCanGo) {
    Open(SatnogsOnly());
    EXPECT_TRUE(pump->Start().empty());
    EXPECT_EQ(pump->NextWake(), std::nullopt) << "an empty outbox needs no wake";
    Queue(Received(1));
    EXPECT_EQ(pump->NextWake(), now);
    const std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(pump->NextWake(), std::nullopt) << "the answer brings the next look";
    pump->Finish(out[0].token, Status(500));
    const std::optional<TimePoint> wake = pump->NextWake();
    ASSERT_TRUE(wake);
    EXPECT_GE(*wake, now + 500ms);
    EXPECT_LE(*wake, now + 1000ms);
    // The server failed: a new beacon waits for it as well.
    Queue(Received(2));
    EXPECT_EQ(pump->NextWake(), wake);
    EXPECT_TRUE(pump->Start().empty());
}

TEST_F(PumpTest, NothingToWakeForWithoutDestinations) {
    StationSettings station = Configured();
    station.satnogs_forward = false;
    station.influx_url.clear();
    Open(station);
    EXPECT_TRUE(Queue(Received(1)).empty());
    EXPECT_TRUE(pump->Start().empty());
    EXPECT_EQ(pump->NextWake(), std::nullopt);
    EXPECT_TRUE(pump->Status().destinations.empty());
}

// --- Status -------------------------------------------------------------------------------

TEST_F(PumpTest, SatelliteWithoutNoradIsNotedOnce) {
    StationSettings station = SatnogsOnly();
    station.norad_b.reset();
    Open(station);
    EXPECT_TRUE(pump->Status().notes.empty()) << "noted before any OKRIS-B beacon";
    Queue(Received(1, Satellite::OkrisA));
    EXPECT_TRUE(pump->Status().notes.empty());
    EXPECT_TRUE(Queue(Received(2, Satellite::OkrisB)).empty());
    Queue(Received(3, Satellite::OkrisB));
    EXPECT_EQ(pump->Status().notes,
              std::vector<std::string>{"OKRIS-B is not sent to SatNOGS: NORAD_QT7KVB is not set"});
    pump->SetStation(SatnogsOnly());
    EXPECT_TRUE(pump->Status().notes.empty());
}

TEST_F(PumpTest, StatusListsEnabledDestinationsSatnogsFirst) {
    Queue(Received(1));
    Queue(Received(2));
    const ForwardStatus status = pump->Status();
    ASSERT_EQ(status.destinations.size(), 2u);
    EXPECT_EQ(status.destinations[0].destination, Destination::Satnogs);
    EXPECT_EQ(status.destinations[1].destination, Destination::Influx);
    EXPECT_EQ(status.destinations[0].counts.waiting, 2);
    EXPECT_EQ(status.destinations[1].counts.waiting, 2);
}

TEST_F(PumpTest, ErrorsShowNoCredentials) {
    StationSettings station = InfluxOnly();
    station.influx_url = "http://okris:hunter2@127.0.0.1:9/write?db=okris";
    station.influx_token = "s3cr3t-t0ken";
    Open(station);
    Queue(Received(1));
    std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), 1u);
    pump->Finish(out[0].token, NoAnswer("Error transferring " + station.influx_url +
                                        " with token s3cr3t-t0ken - server replied: x"));
    for (const std::string& text : {StatusOf(Destination::Influx).last_error,
                                    outbox->Counts(Destination::Influx).last_error}) {
        EXPECT_NE(text, "");
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cr3t-t0ken"), std::string::npos) << text;
    }
}

// --- Sender lock, purging, abandoning -----------------------------------------------------

TEST_F(PumpTest, OnlyTheSenderStartsRequests) {
    pump.reset();
    outbox.reset();
    std::string error;
    std::unique_ptr<Outbox> other = Outbox::Open(folder.path() / "outbox.sqlite", error);
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(other->TryBecomeSender());
    Open(Configured());
    Queue(Received(1));
    EXPECT_TRUE(pump->Start().empty());
    EXPECT_FALSE(pump->Status().sender);
    ASSERT_TRUE(pump->NextWake()) << "a process that only queues must look again later";
    other.reset();
    // SatNOGS's write, and InfluxDB asked its version before its first.
    EXPECT_EQ(pump->Start().size(), 2u);
    EXPECT_TRUE(pump->Status().sender);
}

TEST_F(PumpTest, SentRowsGoAfterThirtyDays) {
    Open(SatnogsOnly());
    Queue(Received(1));
    const std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), 1u);
    pump->Finish(out[0].token, Status(201));
    now += 24h * 29;
    EXPECT_TRUE(pump->Start().empty());
    EXPECT_EQ(outbox->Counts(Destination::Satnogs).sent, 1);
    now += 24h * 2;
    pump->Start();
    EXPECT_EQ(outbox->Counts(Destination::Satnogs).sent, 0) << "not purged while running";
}

TEST_F(PumpTest, SentRowsOlderThanThirtyDaysGoAtStart) {
    Open(SatnogsOnly());
    Queue(Received(1));
    const std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), 1u);
    pump->Finish(out[0].token, Status(201));
    now += 24h * 31;
    Open(SatnogsOnly());
    EXPECT_EQ(outbox->Counts(Destination::Satnogs).sent, 0);
}

TEST_F(PumpTest, AbandonedRequestsLeaveTheirRowsWaiting) {
    Open(SatnogsOnly());
    QueueMany(1, Destination::Satnogs);
    for (const ForwardPump::Pending& pending : pump->Start())
        pump->Finish(pending.token, Status(201));
    std::vector<std::int64_t> ids = QueueMany(3, Destination::Satnogs);
    ids.erase(ids.begin());  // the first, sent
    const std::vector<ForwardPump::Pending> out = pump->Start();
    ASSERT_EQ(out.size(), 2u);
    pump->Abandon();
    EXPECT_EQ(pump->InFlight(), 0);
    EXPECT_EQ(outbox->States(ids), std::vector<OutboxState>(2, OutboxState::Waiting));
    pump->Finish(out[0].token, Status(201));  // too late: forgotten
    EXPECT_EQ(outbox->States(ids), std::vector<OutboxState>(2, OutboxState::Waiting));
    EXPECT_EQ(pump->Start().size(), 2u);
}

}  // namespace
}  // namespace okris
