// The forwarding session against tests/support/fake_http_server.py on 127.0.0.1: the finish (send
// what waits within a bound, then take the answers in flight within another, or cut short), the
// take-over from a sender that quit, this run's beacons told apart from the rest of the outbox, and
// the lines users read of it.
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "build_info.h"
#include "core/capture_test_support.h"
#include "fake_http_server_process.h"
#include "transport/forwarding_session.h"
#include "transport_test_support.h"

using namespace okris;
using namespace okris::test_support;
using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// Lets QTest data columns hold std::string, as the expected line in
// changeLinesTellEachTroubleOnce_data does.
Q_DECLARE_METATYPE(std::string)

namespace {

constexpr int kNoradA = 43803;
constexpr int kNoradB = 43804;
// The upper bound for each QTRY wait. The waits usually end far earlier.
constexpr int kWaitMs = 15000;
// A fixed time, so reception times and the next-attempt text come out the same on every run.
const TimePoint kPass = TimePoint(1'780'000'000s);

// Forwards to the fake server's /api/telemetry/ path with a callsign and both NORAD IDs set. Tests
// clear fields from this to cause settings trouble.
StationSettings Station(const QString& satnogs_base) {
    StationSettings station;
    station.callsign = "DL1ABC";
    station.locator = "FN31pr";
    station.norad_a = kNoradA;
    station.norad_b = kNoradB;
    station.satnogs_forward = true;
    station.satnogs_url = (satnogs_base + "/api/telemetry/").toStdString();
    return station;
}

// The frame takes the KISS bytes from the second one on. The time is kPass plus marker seconds,
// floored to whole seconds, so the same marker always builds the same beacon; the summary test
// queues one twice.
ReceivedBeacon Received(std::int64_t marker, Satellite satellite = Satellite::OkrisA) {
    const std::vector<std::uint8_t> kiss =
        Beacon(marker, 270, satellite == Satellite::OkrisA ? "QT7KVA" : "QT7KVB");
    ReceivedBeacon beacon;
    beacon.satellite = satellite;
    beacon.reception_time = std::chrono::floor<std::chrono::seconds>(kPass + marker * 1s);
    beacon.frame.assign(kiss.begin() + 1, kiss.end());
    return beacon;
}

// Sessions over one outbox in a temporary folder; what the outbox holds is read afresh.
class Forwarding {
  public:
    // Every session is opened with run_summary set. If the outbox cannot be opened, the test
    // aborts with qFatal instead of going on with null.
    std::unique_ptr<ForwardingSession> Open(StationSettings station, ForwardingSetup setup = {}) {
        setup.run_summary = true;
        std::string error;
        std::unique_ptr<ForwardingSession> session =
            ForwardingSession::Open(Path(), std::move(station), std::move(setup), error);
        if (!session) qFatal("outbox: %s", error.c_str());
        return session;
    }
    // A non-empty error string means the beacons were not queued, which aborts the test.
    static void Queue(ForwardingSession& session, std::vector<ReceivedBeacon> beacons) {
        const std::string error = session.Queue(beacons);
        if (!error.empty()) qFatal("not queued: %s", error.c_str());
    }
    // Opens a second Outbox on the same file, so each call reads the counts as stored rather than
    // as the session holds them.
    DestinationCounts Counts() const {
        std::string error;
        const std::unique_ptr<Outbox> outbox = Outbox::Open(Path(), error);
        if (!outbox) qFatal("outbox: %s", error.c_str());
        return outbox->Counts(Destination::Satnogs);
    }
    std::filesystem::path Path() const { return folder.path() / "outbox.sqlite"; }

    TempFolder folder;
};

}  // namespace

class TestForwardingSession : public QObject {
    Q_OBJECT

  private slots:
    // Sends what waits until nothing is left or the sending wait is over, then takes the answers
    // already on their way for at most the finish wait; the session may be deleted once done.
    void finishSendsThenTakesTheAnswersOnTheirWay_data() {
        QTest::addColumn<double>("answer_after_s");
        QTest::addColumn<int>("send_wait_ms");
        QTest::addColumn<int>("finish_wait_ms");
        QTest::addColumn<std::int64_t>("sent");
        QTest::addColumn<int>("requests");
        // Done long before the sending wait: nothing was left to send.
        QTest::newRow("all answered within the sending wait")
            << 0.0 << 60000 << 3000 << std::int64_t{2} << 2;
        // A server yet to answer gets one request at a time: the second beacon never leaves.
        QTest::newRow("the sending wait ends with an answer on its way")
            << 1.5 << 200 << 20000 << std::int64_t{1} << 1;
        QTest::newRow("no sending wait: the answer on its way is still taken")
            << 1.0 << 0 << 20000 << std::int64_t{1} << 1;
        QTest::newRow("the answer comes after the finish wait")
            << 3.0 << 200 << 300 << std::int64_t{0} << 1;
    }
    // The server answers every POST with 201 after answer_after_s seconds. Only one request is out
    // at a time, so InFlight is 1 after queueing two beacons. In the last row the 3 s answer comes
    // after the 0.3 s finish wait: the one request went out, but both beacons still wait.
    void finishSendsThenTakesTheAnswersOnTheirWay() {
        QFETCH(double, answer_after_s);
        QFETCH(int, send_wait_ms);
        QFETCH(int, finish_wait_ms);
        QFETCH(std::int64_t, sent);
        QFETCH(int, requests);
        FakeHttpServer server(
            QJsonObject{{"POST_default", Reply(201, {{"delay", answer_after_s}})}});
        QVERIFY(server.Start());
        Forwarding forwarding;
        ForwardingSetup setup;
        setup.finish_wait = std::chrono::milliseconds(finish_wait_ms);
        std::unique_ptr<ForwardingSession> session =
            forwarding.Open(Station(server.Base()), std::move(setup));
        // The session must hold the sender lock before StartSending can send anything.
        QVERIFY(session->Box().TryBecomeSender());
        session->StartSending();
        Forwarding::Queue(*session, {Received(1), Received(2)});
        QCOMPARE(session->InFlight(), std::int64_t{1});

        int done = 0;
        // Finish returns true when there is something to wait for. The callback resets the
        // session, which shows that deleting the session from inside its own finish callback is
        // allowed.
        QVERIFY(session->Finish(std::chrono::milliseconds(send_wait_ms), [&] {
            ++done;
            session.reset();
        }));
        QVERIFY(session->Finishing());
        QCOMPARE(done, 0);  // never inside the call
        // QTRY runs the event loop while polling, which is what lets the callback run.
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, kWaitMs);
        QVERIFY(!session);
        const DestinationCounts counts = forwarding.Counts();
        QCOMPARE(counts.sent, sent);
        // Every beacon not counted as sent is still waiting in the outbox.
        QCOMPARE(counts.waiting, 2 - sent);
        QCOMPARE(server.Requests().size(), static_cast<std::size_t>(requests));
    }

    // Nothing in flight and no sending wait: nothing to wait for, and it has stopped.
    void finishWithNothingToWaitForStopsAtOnce() {
        // An empty script: no request is expected.
        FakeHttpServer server(QJsonObject{});
        QVERIFY(server.Start());
        Forwarding forwarding;
        std::unique_ptr<ForwardingSession> session = forwarding.Open(Station(server.Base()));
        QVERIFY(session->Box().TryBecomeSender());
        session->StartSending();
        // With no sending wait and nothing in flight, Finish returns false at once and never calls
        // the callback.
        QVERIFY(!session->Finish(0ms, [] { QFAIL("nothing was awaited"); }));
        // After that stop, queueing still stores the beacon in the outbox but sends nothing.
        Forwarding::Queue(*session, {Received(1)});
        QCOMPARE(session->InFlight(), std::int64_t{0});
        QCOMPARE(forwarding.Counts().waiting, std::int64_t{1});
        // Returns false when there is no finish to cut short.
        QVERIFY(!session->CutFinishShort());
    }

    // Told to stop while finishing: the first time it sends nothing more and still takes the
    // answer on its way; the second time it drops that as well.
    void finishCutShort_data() {
        QTest::addColumn<int>("cuts");
        QTest::addColumn<std::int64_t>("sent");
        QTest::newRow("once") << 1 << std::int64_t{1};
        QTest::newRow("twice") << 2 << std::int64_t{0};
    }
    void finishCutShort() {
        QFETCH(int, cuts);
        QFETCH(std::int64_t, sent);
        FakeHttpServer server(QJsonObject{{"POST_default", Reply(201, {{"delay", 1.0}})}});
        QVERIFY(server.Start());
        Forwarding forwarding;
        ForwardingSetup setup;
        setup.finish_wait = 20s;
        std::unique_ptr<ForwardingSession> session =
            forwarding.Open(Station(server.Base()), std::move(setup));
        QVERIFY(session->Box().TryBecomeSender());
        session->StartSending();
        Forwarding::Queue(*session, {Received(1), Received(2)});
        // Waits until the first request has reached the server, so one answer is surely on its way
        // before Finish.
        QTRY_COMPARE_WITH_TIMEOUT(server.Requests().size(), std::size_t{1}, kWaitMs);
        int done = 0;
        // The 60 s sending wait would let the second beacon go; the cut ends sending instead.
        QVERIFY(session->Finish(60s, [&done] { ++done; }));
        QVERIFY(session->CutFinishShort());
        // A second cut returns false but still drops the answer in flight, so nothing is counted
        // as sent.
        if (cuts == 2) QVERIFY(!session->CutFinishShort());
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, kWaitMs);
        QCOMPARE(session->InFlight(), std::int64_t{0});
        QCOMPARE(forwarding.Counts().sent, sent);
        QCOMPARE(forwarding.Counts().waiting, 2 - sent);
        // The second beacon never left, whether the finish was cut once or twice.
        QCOMPARE(server.Requests().size(), std::size_t{1});
    }

    // While another program holds the sender lock beacons only wait; once it quit, the poll
    // takes over, says so, and sends them.
    void takesOverFromASenderThatQuit() {
        FakeHttpServer server(QJsonObject{});
        QVERIFY(server.Start());
        Forwarding forwarding;
        std::string error;
        // A second Outbox on the same file takes the sender lock first, standing in for the other
        // program.
        std::unique_ptr<Outbox> other = Outbox::Open(forwarding.Path(), error);
        QVERIFY2(other, error.c_str());
        QVERIFY(other->TryBecomeSender());
        int took_over = 0;
        ForwardingSetup setup;
        // A 20 ms poll lets the session notice the released lock quickly.
        setup.poll = 20ms;
        setup.took_over = [&took_over] { ++took_over; };
        std::unique_ptr<ForwardingSession> session =
            forwarding.Open(Station(server.Base()), std::move(setup));
        QVERIFY(!session->Box().TryBecomeSender());
        session->StartSending();
        Forwarding::Queue(*session, {Received(1)});
        QCOMPARE(session->InFlight(), std::int64_t{0});
        QVERIFY(!session->Status().sender);

        // Destroying the other Outbox releases the lock. The next poll takes over, calls took_over
        // and sends the waiting beacon.
        other.reset();
        QTRY_COMPARE_WITH_TIMEOUT(took_over, 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.Counts().sent, std::int64_t{1}, kWaitMs);
        QVERIFY(session->Status().sender);
        QCOMPARE(took_over, 1);
        QCOMPARE(server.Requests().size(), std::size_t{1});
    }

    // A beacon an earlier run sent, one queued twice (two captures of one pass) and one the
    // server refuses: three beacons of this run, told apart in the summary.
    void summaryTellsThisRunsBeaconsApart() {
        // The "POST" replies are used in order. The earlier run's beacon takes the first 201, and
        // this run's two new beacons take the second 201 and the 400 with its error body.
        FakeHttpServer server(QJsonObject{
            {"POST",
             QJsonArray{Reply(201), Reply(201),
                        Reply(400, {{"body", R"({"frame":["This field may not be blank."]})"}})}}});
        QVERIFY(server.Start());
        Forwarding forwarding;
        {
            std::unique_ptr<ForwardingSession> earlier = forwarding.Open(Station(server.Base()));
            QVERIFY(earlier->Box().TryBecomeSender());
            earlier->StartSending();
            Forwarding::Queue(*earlier, {Received(1)});
            // The earlier session is destroyed at the end of this block, giving up the sender lock
            // for the next one.
            QTRY_COMPARE_WITH_TIMEOUT(forwarding.Counts().sent, std::int64_t{1}, kWaitMs);
        }
        std::unique_ptr<ForwardingSession> session = forwarding.Open(Station(server.Base()));
        QVERIFY(session->Box().TryBecomeSender());
        Forwarding::Queue(*session, {Received(1), Received(2)});
        // Beacon 2 is queued twice. It counts once, so this run has 3 beacons. Beacon 1 was sent
        // by the earlier run and is counted as sent_before.
        Forwarding::Queue(*session, {Received(2), Received(3)});
        session->StartSending();
        // Both beacons are queued before StartSending, and the test waits for the rejection and
        // then for nothing in flight.
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.Counts().rejected, std::int64_t{1}, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(session->InFlight(), std::int64_t{0}, kWaitMs);

        const ForwardStatus status = session->Status();
        const std::map<Destination, RunCounts> runs = session->RunCountsOf(status);
        QCOMPARE(runs.size(), std::size_t{1});
        const RunCounts& run = runs.at(Destination::Satnogs);
        QCOMPARE(run.beacons, std::int64_t{3});
        QCOMPARE(run.sent, std::int64_t{1});
        QCOMPARE(run.sent_before, std::int64_t{1});
        QCOMPARE(run.rejected, std::int64_t{1});
        QCOMPARE(run.waiting, std::int64_t{0});
        QCOMPARE(run.reasons.size(), std::size_t{1});

        // The 2 passed here is the count of captures in the last line.
        const std::vector<std::string> lines = session->SummaryLines(status, runs, 2);
        QCOMPARE(lines.size(), std::size_t{3});
        QCOMPARE(lines[0],
                 std::string("SatNOGS: this run's 3 beacons: 1 sent, 1 already sent before, 1 "
                             "rejected, 0 still waiting; in the outbox in all: 0 waiting, 2 sent, "
                             "1 rejected"));
        // The reason is the server's answer. Its text must include the field error from the
        // scripted 400 body.
        QCOMPARE(lines[1], "SatNOGS: rejected: " + run.reasons[0]);
        QVERIFY2(run.reasons[0].find("may not be blank") != std::string::npos,
                 run.reasons[0].c_str());
        QCOMPARE(lines[2],
                 std::string("2 captures were not queued in full (named above): their other "
                             "beacons are not forwarded"));
    }

    // Each new trouble is told once, when it comes; the same again is not.
    void changeLinesTellEachTroubleOnce_data() {
        QTest::addColumn<bool>("server_down");
        QTest::addColumn<bool>("callsign");
        QTest::addColumn<bool>("norad_b");
        QTest::addColumn<std::string>("line");
        // RefusedPort gives a port where nothing listens, so both beacons stay waiting with
        // connection refused.
        QTest::newRow("server down")
            << true << true << true << std::string("SatNOGS: 2 waiting: connection refused");
        QTest::newRow("no callsign")
            << false << false << true
            << std::string("SatNOGS: settings error: STATION_CALLSIGN is not set");
        QTest::newRow("no NORAD ID")
            << false << true << false
            << std::string("OKRIS-B is not sent to SatNOGS: NORAD_QT7KVB is not set");
    }
    void changeLinesTellEachTroubleOnce() {
        QFETCH(bool, server_down);
        QFETCH(bool, callsign);
        QFETCH(bool, norad_b);
        QFETCH(std::string, line);
        FakeHttpServer server(QJsonObject{});
        QVERIFY(server.Start());
        StationSettings station = Station(
            server_down ? QStringLiteral("http://127.0.0.1:%1").arg(RefusedPort()) : server.Base());
        if (!callsign) station.callsign.clear();
        // Without NORAD_QT7KVB, the OKRIS-B beacon is only named in a line, not sent.
        if (!norad_b) station.norad_b.reset();
        Forwarding forwarding;
        std::unique_ptr<ForwardingSession> session = forwarding.Open(station);
        QVERIFY(session->Box().TryBecomeSender());
        session->StartSending();
        Forwarding::Queue(*session, {Received(1), Received(2, Satellite::OkrisB)});
        QTRY_COMPARE_WITH_TIMEOUT(session->InFlight(), std::int64_t{0}, kWaitMs);
        // Each trouble line is handed out once. The second call must return nothing, since nothing
        // has changed.
        const std::vector<std::string> lines = session->ChangeLines();
        QVERIFY2(lines == std::vector<std::string>{line},
                 (lines.empty() ? std::string("none") : lines[0]).c_str());
        QVERIFY(session->ChangeLines().empty());
    }

    void outboxCountsText_data() {
        QTest::addColumn<std::int64_t>("waiting");
        QTest::addColumn<int>("due_in_s");  // from now; 0: no next attempt
        QTest::addColumn<std::string>("text");
        QTest::newRow("nothing waits")
            << std::int64_t{0} << 60 << std::string("0 waiting, 5 sent, 1 rejected");
        QTest::newRow("due later")
            << std::int64_t{2} << 60
            << std::string("2 waiting, 5 sent, 1 rejected; next attempt 2026-05-28 20:27:40 UTC");
        QTest::newRow("due already")
            << std::int64_t{2} << -60
            << std::string("2 waiting, 5 sent, 1 rejected; next attempt due now");
        QTest::newRow("no attempt planned")
            << std::int64_t{2} << 0 << std::string("2 waiting, 5 sent, 1 rejected");
    }
    void outboxCountsText() {
        QFETCH(std::int64_t, waiting);
        QFETCH(int, due_in_s);
        QFETCH(std::string, text);
        DestinationCounts counts;
        counts.waiting = waiting;
        counts.sent = 5;
        counts.rejected = 1;
        // Zero leaves next_due unset, and then no attempt is shown. A negative offset puts it in
        // the past, which reads "due now".
        if (due_in_s != 0) counts.next_due = kPass + std::chrono::seconds(due_in_s);
        // kPass serves as now, so the time shown for "due later" is 60 s after kPass.
        QCOMPARE(OutboxCountsText(counts, kPass), text);
    }
};

QTEST_GUILESS_MAIN(TestForwardingSession)
#include "test_forwarding_session.moc"
