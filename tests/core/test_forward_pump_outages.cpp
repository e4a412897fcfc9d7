// The forwarding pump through outages: an outbox whose disk is full and servers that are down or
// hang. A real outbox, a clock the test moves, and the test as the carrier, counting requests.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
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

// The Qt carrier's default: how long a request waits for an answer before it counts as failed.
constexpr std::chrono::seconds kCarrierTimeout{30};

StationSettings Station(bool satnogs, bool influx) {
    StationSettings station;
    station.callsign = "DL1ABC";
    station.locator = "JO62QM";
    station.norad_a = 43803;
    station.norad_b = 43804;
    station.satnogs_forward = satnogs;
    station.satnogs_url = "http://127.0.0.1:9/api/telemetry/";
    if (influx) station.influx_url = "http://127.0.0.1:9/write?db=okris";
    return station;
}

HttpReply Status(int status, std::string body = {}) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

HttpReply NoAnswer() {
    HttpReply reply;
    reply.transport_error = "Connection refused";
    return reply;
}

// While it lives, no file of this process is written past its first byte: the outbox's writes
// fail as on a full disk, its reads go on. The limit is the process's, so it is lifted on every
// way out of a test.
class FullDisk {
  public:
    FullDisk() {
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = 1;
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool Set() const { return set_; }

  private:
    rlimit previous_{};
    void (*previous_handler_)(int) = SIG_DFL;
    bool set_ = false;
};

class PumpOutageTest : public testing::Test {
  protected:
    void Open(StationSettings station) {
        std::string error;
        outbox = Outbox::Open(folder.path() / "outbox.sqlite", error, [this] { return now; });
        ASSERT_TRUE(outbox) << error;
        pump = std::make_unique<ForwardPump>(
            *outbox, std::move(station), [this] { return now; }, 7);
    }

    // Queues beacons first..last; the rows of `destination`.
    std::vector<std::int64_t> QueueBeacons(int first, int last, Destination destination) {
        std::vector<std::int64_t> ids;
        std::vector<ReceivedBeacon> beacons;
        for (int k = first; k <= last; ++k) beacons.push_back(Received(k));
        std::string error;
        const std::vector<QueueOutcome> outcomes = pump->Queue(beacons, error);
        EXPECT_EQ(error, "");
        std::vector<Destination> destinations;
        for (const ReceivedBeacon& beacon : beacons)
            for (const OutboxEntry& entry : OutboxEntriesFor(pump->Station(), beacon))
                destinations.push_back(entry.destination);
        for (std::size_t k = 0; k < outcomes.size() && k < destinations.size(); ++k)
            if (destinations[k] == destination) ids.push_back(outcomes[k].id);
        return ids;
    }

    // What the pump starts now, each request counted by its body.
    std::vector<ForwardPump::Pending> Start() {
        std::vector<ForwardPump::Pending> started = pump->Start();
        for (const ForwardPump::Pending& pending : started) ++requests[pending.request.body];
        most_in_flight = std::max(most_in_flight, pump->InFlight());
        return started;
    }

    // Moves the clock in `step`s for `how_long`, answering every request at once with `reply`;
    // the requests made meanwhile.
    int AnswerFor(std::chrono::milliseconds how_long, std::chrono::milliseconds step,
                  const HttpReply& reply) {
        int made = 0;
        for (const TimePoint until = now + how_long; now < until; now += step) {
            for (const ForwardPump::Pending& pending : Start()) {
                ++made;
                pump->Finish(pending.token, reply);
            }
        }
        return made;
    }

    int MostRequestsOfOneBeacon() const {
        int most = 0;
        for (const auto& [body, count] : requests) most = std::max(most, count);
        return most;
    }

    TempFolder folder;
    TimePoint now = TimePoint(1'780'000'000s);
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<ForwardPump> pump;
    std::map<std::string, int> requests;  // by body
    std::int64_t most_in_flight = 0;
};

// --- A full disk under the outbox -----------------------------------------------------------

struct FullDiskCase {
    const char* name;
    HttpReply answer;   // to the requests the outbox cannot record
    OutboxState state;  // of their rows once the disk has room again
    int requests;       // per beacon in all: a beacon to retry goes once more, when it is due
};

class PumpFullDiskTest : public PumpOutageTest, public testing::WithParamInterface<FullDiskCase> {};

TEST_P(PumpFullDiskTest, SendsNothingUntilTheAnswersAreRecordedAndThenSendsNoneAgain) {
    const FullDiskCase& c = GetParam();
    Open(Station(true, false));
    // The server has answered before: the destination takes several requests at a time.
    QueueBeacons(1, 1, Destination::Satnogs);
    for (const ForwardPump::Pending& pending : Start()) pump->Finish(pending.token, Status(201));
    const std::vector<std::int64_t> ids = QueueBeacons(2, 3, Destination::Satnogs);
    const std::vector<ForwardPump::Pending> out = Start();
    ASSERT_EQ(out.size(), 2u);

    std::optional<FullDisk> full(std::in_place);
    ASSERT_TRUE(full->Set());
    for (const ForwardPump::Pending& pending : out) pump->Finish(pending.token, c.answer);
    EXPECT_EQ(AnswerFor(10min, 250ms, c.answer), 0) << "sent while the outbox could not record";
    const ForwardStatus held = pump->Status();
    EXPECT_NE(held.outbox_error, "");
    EXPECT_EQ(held.unrecorded, 2);
    EXPECT_TRUE(held.outbox_retry);

    full.reset();
    EXPECT_EQ(AnswerFor(20min, 250ms, Status(201)), c.requests * 2 - 2);
    EXPECT_EQ(outbox->States(ids), std::vector<OutboxState>(2, c.state));
    EXPECT_EQ(MostRequestsOfOneBeacon(), c.requests);
    const ForwardStatus recovered = pump->Status();
    EXPECT_EQ(recovered.outbox_error, "");
    EXPECT_EQ(recovered.unrecorded, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PumpFullDiskTest,
    testing::Values(FullDiskCase{"sent", Status(201), OutboxState::Sent, 1},
                    FullDiskCase{"rejected",
                                 Status(400, R"({"frame": ["This field may not be blank."]})"),
                                 OutboxState::Rejected, 1},
                    FullDiskCase{"to_retry", Status(503), OutboxState::Sent, 2}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

// --- A server down, a server that hangs -----------------------------------------------------

TEST_F(PumpOutageTest, AServerBackFromAnOutageGetsEveryWaitingBeaconAtOnce) {
    Open(Station(true, false));
    const std::vector<std::int64_t> ids = QueueBeacons(1, 10, Destination::Satnogs);
    // Down for ten minutes: one request at a time, and fewer as the outage goes on.
    const int while_down = AnswerFor(10min, 100ms, NoAnswer());
    EXPECT_EQ(most_in_flight, 1);
    EXPECT_LE(while_down, 12) << "the delays did not grow for the destination as a whole";
    // Back: the first success releases the rest, due now.
    ASSERT_TRUE(pump->NextWake());
    now = std::max(now, *pump->NextWake());
    for (std::vector<ForwardPump::Pending> out = Start(); !out.empty(); out = Start())
        for (const ForwardPump::Pending& pending : out) pump->Finish(pending.token, Status(201));
    EXPECT_EQ(outbox->States(ids), std::vector<OutboxState>(10, OutboxState::Sent))
        << "beacons still held by delays of their own";
    EXPECT_EQ(most_in_flight, kRequestsInFlight) << "a server that answers gets several at a time";
}

struct HungCase {
    const char* name;
    bool satnogs;
    int beacons;
};

class PumpHungServerTest : public PumpOutageTest, public testing::WithParamInterface<HungCase> {};

TEST_P(PumpHungServerTest, HoldsOneRequestSlotAtMost) {
    const HungCase& c = GetParam();
    Open(Station(c.satnogs, !c.satnogs));
    QueueBeacons(1, c.beacons, c.satnogs ? Destination::Satnogs : Destination::Influx);
    // No answer ever comes until the carrier's timeout gives up on the request.
    for (int k = 0; k < 3; ++k) {
        const std::vector<ForwardPump::Pending> probe = Start();
        ASSERT_EQ(probe.size(), 1u) << k;
        for (const TimePoint until = now + kCarrierTimeout; now < until; now += 1s)
            EXPECT_TRUE(Start().empty()) << "a second request to a server that does not answer";
        HttpReply timed_out;
        timed_out.transport_error = "Operation canceled";
        pump->Finish(probe[0].token, timed_out);
        ASSERT_TRUE(pump->NextWake());
        now = std::max(now, *pump->NextWake());
    }
    EXPECT_EQ(most_in_flight, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, PumpHungServerTest,
    testing::Values(HungCase{"satnogs", true, 10},
                    HungCase{"influx", false, static_cast<int>(kInfluxBatch) * 2 + 1}),
    [](const testing::TestParamInfo<HungCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
