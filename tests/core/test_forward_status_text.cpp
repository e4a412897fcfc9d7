// The forwarding indicator's line, light and tooltip, from plain status data.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "forward/forward_status_text.h"

namespace okris {
namespace {

using namespace std::chrono_literals;

DestinationStatus Destination_(Destination which, std::int64_t waiting, std::int64_t sent = 0,
                               std::string settings_error = "") {
    DestinationStatus d;
    d.destination = which;
    d.enabled = true;
    d.counts.waiting = waiting;
    d.counts.sent = sent;
    d.settings_error = std::move(settings_error);
    return d;
}

struct TextCase {
    const char* name;
    bool on;
    std::string outbox_error;
    bool sender;
    std::vector<DestinationStatus> destinations;
    std::int64_t unqueued;
    std::string text;
    StatusLight light;
    std::string unwritable = {};  // the pump's: the outbox cannot record answers
};

class ForwardIndicatorTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ForwardIndicatorTextTest, LineAndLight) {
    const TextCase& c = GetParam();
    ForwardStatus status;
    status.sender = c.sender;
    status.destinations = c.destinations;
    status.outbox_error = c.unwritable;
    ForwardIndicatorInput input;
    input.on = c.on;
    input.outbox_path = "/s/okris/outbox.sqlite";
    input.outbox_error = c.outbox_error;
    input.status = c.outbox_error.empty() ? &status : nullptr;
    input.unqueued = c.unqueued;
    input.queue_error = "disk I/O error";
    const ForwardIndicatorTexts texts = ForwardIndicatorTextsOf(input);
    EXPECT_EQ(texts.text, c.text);
    EXPECT_EQ(texts.light, c.light);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardIndicatorTextTest,
    testing::Values(
        TextCase{"Off", false, "", true, {}, 0, "forwarding off", StatusLight::Off},
        TextCase{"OffEvenWithAnOutboxError",
                 false,
                 "cannot create /s",
                 true,
                 {},
                 0,
                 "forwarding off",
                 StatusLight::Off},
        TextCase{"AllSent",
                 true,
                 "",
                 true,
                 {Destination_(Destination::Satnogs, 0, 12)},
                 0,
                 "SatNOGS ok",
                 StatusLight::Ok},
        TextCase{"Waiting",
                 true,
                 "",
                 true,
                 {Destination_(Destination::Satnogs, 3), Destination_(Destination::Influx, 0)},
                 0,
                 "SatNOGS 3 waiting, InfluxDB ok",
                 StatusLight::Waiting},
        TextCase{"SettingsErrorWinsOverWaiting",
                 true,
                 "",
                 true,
                 {Destination_(Destination::Satnogs, 2),
                  Destination_(Destination::Influx, 5, 0, "database \"okris\" not found")},
                 0,
                 "SatNOGS 2 waiting, InfluxDB settings error",
                 StatusLight::Trouble},
        TextCase{"AnotherProcessSends",
                 true,
                 "",
                 false,
                 {Destination_(Destination::Satnogs, 0)},
                 0,
                 "SatNOGS ok (queueing only)",
                 StatusLight::Waiting},
        TextCase{"OutboxRefusedBeacons",
                 true,
                 "",
                 true,
                 {Destination_(Destination::Influx, 0)},
                 2,
                 "InfluxDB ok, 2 not queued",
                 StatusLight::Trouble},
        TextCase{"OutboxCannotOpen",
                 true,
                 "cannot create /s/okris/outbox.sqlite: Permission denied",
                 true,
                 {},
                 0,
                 "outbox error",
                 StatusLight::Trouble},
        TextCase{"OutboxCannotRecordAnswers",
                 true,
                 "",
                 true,
                 {Destination_(Destination::Satnogs, 3), Destination_(Destination::Influx, 0)},
                 0,
                 "SatNOGS 3 waiting, InfluxDB ok, sending stopped: outbox not writable",
                 StatusLight::Trouble,
                 "the outbox cannot be written (database or disk is full)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ForwardIndicatorTooltip, CountsErrorsRetryAndNotesWithoutSecrets) {
    ForwardStatus status;
    status.sender = true;
    DestinationStatus satnogs = Destination_(Destination::Satnogs, 3, 120);
    satnogs.counts.rejected = 1;
    satnogs.in_flight = 2;
    satnogs.last_error = "HTTP 503: Service Unavailable";
    // 2021-03-15 13:14:04.940 UTC
    satnogs.next_retry = std::chrono::system_clock::time_point(1615814044940ms);
    DestinationStatus influx = Destination_(Destination::Influx, 4, 7, "the token was refused");
    influx.next_retry = satnogs.next_retry;  // paused: no retry is due
    status.destinations = {satnogs, influx};
    status.notes = {"OKRIS-B is not sent to SatNOGS: NORAD_QT7KVB is not set"};
    ForwardIndicatorInput input;
    input.on = true;
    input.status = &status;
    input.outbox_path = "/s/okris/outbox.sqlite";
    input.satnogs_url = "http://127.0.0.1:8080/api/telemetry/";
    input.influx_url = "http://grafana:hunter2@127.0.0.1:8086/write?db=okris";
    input.missing_time = 1;
    EXPECT_EQ(ForwardIndicatorTextsOf(input).tooltip,
              "SatNOGS (http://127.0.0.1:8080/api/telemetry/)\n"
              "  3 waiting (2 being sent), 120 sent, 1 rejected\n"
              "  last error: HTTP 503: Service Unavailable\n"
              "  next retry: 2021-03-15 13:14:04 UTC\n"
              "InfluxDB (http://127.0.0.1:8086/write?db=okris)\n"
              "  4 waiting, 7 sent, 0 rejected\n"
              "  settings error: the token was refused\n"
              "  paused until the settings change\n"
              "OKRIS-B is not sent to SatNOGS: NORAD_QT7KVB is not set\n"
              "1 live beacon without a full reception time, not forwarded\n"
              "outbox: /s/okris/outbox.sqlite");
}

TEST(ForwardIndicatorTooltip, OnlyQueueingRefusedBeaconsAndSettingsErrorsAreNamed) {
    ForwardStatus status;
    status.sender = false;
    status.destinations = {Destination_(Destination::Satnogs, 1)};
    ForwardIndicatorInput input;
    input.on = true;
    input.status = &status;
    input.outbox_path = "/o.sqlite";
    input.unqueued = 2;
    input.queue_error = "database or disk is full";
    input.settings_errors = {"NORAD_QT7KVB: not a catalogue number"};
    const std::string tooltip = ForwardIndicatorTextsOf(input).tooltip;
    EXPECT_EQ(tooltip,
              "Another program sends from this outbox (it holds /o.sqlite.sender): this window "
              "only queues.\n"
              "SatNOGS\n"
              "  1 waiting, 0 sent, 0 rejected\n"
              "2 live beacons could not be queued: database or disk is full\n"
              "conf.ini: NORAD_QT7KVB: not a catalogue number\n"
              "outbox: /o.sqlite");
}

TEST(ForwardIndicatorTooltip, OutboxThatCannotRecordAnswersSaysWhyNothingIsSent) {
    ForwardStatus status;
    status.sender = true;
    status.destinations = {Destination_(Destination::Satnogs, 2, 5)};
    status.outbox_error = "the outbox cannot be written (database or disk is full)";
    status.unrecorded = 2;
    // 2021-03-15 13:14:04.940 UTC
    status.outbox_retry = std::chrono::system_clock::time_point(1615814044940ms);
    ForwardIndicatorInput input;
    input.on = true;
    input.status = &status;
    input.outbox_path = "/full/outbox.sqlite";
    EXPECT_EQ(ForwardIndicatorTextsOf(input).tooltip,
              "Nothing is sent: the outbox cannot be written (database or disk is full); 2 "
              "answers are kept until it can be, next try 2021-03-15 13:14:04 UTC\n"
              "SatNOGS\n"
              "  2 waiting, 5 sent, 0 rejected\n"
              "outbox: /full/outbox.sqlite");
}

TEST(ForwardIndicatorTooltip, OutboxThatCannotOpenSaysNothingIsForwarded) {
    ForwardIndicatorInput input;
    input.on = true;
    input.outbox_path = "/ro/outbox.sqlite";
    input.outbox_error = "cannot create /ro/outbox.sqlite: Read-only file system";
    input.unqueued = 3;
    EXPECT_EQ(ForwardIndicatorTextsOf(input).tooltip,
              "Nothing is forwarded: cannot create /ro/outbox.sqlite: Read-only file system\n"
              "3 live beacons could not be queued\n"
              "outbox: /ro/outbox.sqlite");
}

}  // namespace
}  // namespace okris
