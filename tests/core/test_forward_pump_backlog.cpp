// ForwardPump::Queue of several beacons in one transaction (okris-cli's backfill of capture files):
// the same rows and outcomes as queueing them one by one, and the same notes.
#include <gtest/gtest.h>

#include <memory>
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

// Both destinations on; OKRIS-B has no NORAD ID, so it goes to InfluxDB only.
StationSettings Station() {
    StationSettings station;
    station.callsign = "DL1ABC";
    station.locator = "JO62QM";
    station.norad_a = 43803;
    station.satnogs_forward = true;
    station.satnogs_url = "http://127.0.0.1:9/api/telemetry/";
    station.influx_url = "http://127.0.0.1:9/write?db=okris";
    return station;
}

struct Queued {
    std::vector<QueueOutcome> outcomes;
    std::vector<std::string> notes;
    DestinationCounts satnogs, influx;
};

struct BacklogCase {
    const char* name;
    bool in_one_call;
};

class PumpBacklogTest : public testing::TestWithParam<BacklogCase> {
  protected:
    // A, B, A again (queued before), and A queued by an earlier call.
    Queued QueueThem() {
        std::string error;
        auto outbox = Outbox::Open(folder.path() / "outbox.sqlite", error);
        EXPECT_TRUE(outbox) << error;
        ForwardPump pump(*outbox, Station());
        EXPECT_EQ(pump.Queue(Received(9, Satellite::OkrisA), error).size(), 2u) << error;
        const std::vector<ReceivedBeacon> beacons = {
            Received(1, Satellite::OkrisA), Received(2, Satellite::OkrisB),
            Received(1, Satellite::OkrisA), Received(9, Satellite::OkrisA)};
        Queued queued;
        if (GetParam().in_one_call) {
            queued.outcomes = pump.Queue(beacons, error);
        } else {
            for (const ReceivedBeacon& beacon : beacons)
                for (const QueueOutcome& outcome : pump.Queue(beacon, error))
                    queued.outcomes.push_back(outcome);
        }
        EXPECT_EQ(error, "");
        queued.notes = pump.Status().notes;
        queued.satnogs = outbox->Counts(Destination::Satnogs);
        queued.influx = outbox->Counts(Destination::Influx);
        return queued;
    }

    TempFolder folder;
};

TEST_P(PumpBacklogTest, GivesAnOutcomePerEntryBeaconAfterBeacon) {
    const Queued queued = QueueThem();
    // A: SatNOGS and InfluxDB; B: InfluxDB only.
    ASSERT_EQ(queued.outcomes.size(), 7u);
    const std::vector<bool> already = {false, false, false, true, true, true, true};
    for (std::size_t k = 0; k < already.size(); ++k)
        EXPECT_EQ(queued.outcomes[k].already, already[k]) << k;
    EXPECT_EQ(queued.outcomes[3].id, queued.outcomes[0].id);  // A again: the same rows
    EXPECT_EQ(queued.outcomes[4].id, queued.outcomes[1].id);
    EXPECT_EQ(queued.satnogs.waiting, 2);
    EXPECT_EQ(queued.influx.waiting, 3);
    EXPECT_EQ(queued.notes,
              std::vector<std::string>{"OKRIS-B is not sent to SatNOGS: NORAD_QT7KVB is not set"});
}

INSTANTIATE_TEST_SUITE_P(Calls, PumpBacklogTest,
                         testing::Values(BacklogCase{"OneByOne", false},
                                         BacklogCase{"InOneCall", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
