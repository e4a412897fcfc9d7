// The HTTP carrier and the forwarder against tests/support/fake_http_server.py on 127.0.0.1: the
// SatNOGS fields as a server reads them, InfluxDB writes, and every kind of failed exchange
// retried until delivered. Delays come from a clock the test moves, then Kick()s.
#include <QTest>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <set>

#include "build_info.h"
#include "core/capture_test_support.h"
#include "fake_http_server_process.h"
#include "forward/satnogs_submission.h"
#include "transport/http_carrier.h"
#include "transport/http_forwarder.h"
#include "transport_test_support.h"

using namespace okris;
using namespace okris::test_support;
using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

Q_DECLARE_METATYPE(okris::Satellite)

namespace {

constexpr int kNoradA = 43803;
constexpr int kNoradB = 43804;

// The script: these POST replies in turn, then 201s.
QJsonObject PostScript(const QJsonArray& replies) {
    return QJsonObject{{"POST", replies}};
}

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

ReceivedBeacon Received(std::int64_t marker, TimePoint time,
                        Satellite satellite = Satellite::OkrisA) {
    const std::vector<std::uint8_t> kiss =
        Beacon(marker, 270, satellite == Satellite::OkrisA ? "QT7KVA" : "QT7KVB");
    ReceivedBeacon beacon;
    beacon.satellite = satellite;
    beacon.reception_time = std::chrono::floor<std::chrono::seconds>(time);
    beacon.frame.assign(kiss.begin() + 1, kiss.end());
    return beacon;
}

QString Hex(const std::vector<std::uint8_t>& bytes) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size()))
                                   .toHex()
                                   .toUpper());
}

// An outbox in a temporary folder, a pump on the test's clock and a forwarder over both.
class Forwarding {
  public:
    explicit Forwarding(StationSettings station,
                        std::chrono::milliseconds timeout = HttpCarrier::kDefaultTimeout) {
        std::string error;
        outbox = Outbox::Open(folder.path() / "outbox.sqlite", error, [this] { return now; });
        if (!outbox) qFatal("outbox: %s", error.c_str());
        pump = std::make_unique<ForwardPump>(*outbox, std::move(station), [this] { return now; });
        forwarder = std::make_unique<HttpForwarder>(
            *pump, [this] { ++changes; }, timeout);
    }

    std::int64_t Queue(const ReceivedBeacon& beacon) {
        std::string error;
        const std::vector<QueueOutcome> outcomes = pump->Queue(beacon, error);
        if (outcomes.empty()) qFatal("not queued: %s", error.c_str());
        forwarder->Kick();
        return outcomes.front().id;
    }
    DestinationCounts Counts(Destination destination = Destination::Satnogs) {
        return outbox->Counts(destination);
    }
    DestinationStatus StatusOf(Destination destination = Destination::Satnogs) {
        for (const DestinationStatus& d : pump->Status().destinations)
            if (d.destination == destination) return d;
        return {};
    }
    // Moves the clock on and lets the forwarder look.
    void Advance(std::chrono::milliseconds by) {
        now += by;
        forwarder->Kick();
    }

    TempFolder folder;
    TimePoint now = TimePoint(1'780'000'000s);
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<ForwardPump> pump;
    std::unique_ptr<HttpForwarder> forwarder;
    int changes = 0;
};

}  // namespace

class TestHttpForwarder : public QObject {
    Q_OBJECT

  private slots:
    // --- The carrier alone -------------------------------------------------------------------

    void carrierReportsWhatCameBack_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("timeout_ms");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error_part");
        QTest::newRow("created with a header")
            << Reply(201, {{"headers", QJsonObject{{"X-Seen", "yes"}}}}) << 5000 << 201 << ""
            << "";
        QTest::newRow("bad request with a reason")
            << Reply(400, {{"body", R"({"frame":["This field may not be blank."]})"}}) << 5000
            << 400 << R"({"frame":["This field may not be blank."]})"
            << "";
        QTest::newRow("server error") << Reply(500, {{"body", "oops"}}) << 5000 << 500 << "oops"
                                      << "";
        QTest::newRow("closed mid-reply") << Reply(201, {{"close", true}}) << 5000 << 0 << ""
                                          << "closed the connection";
        QTest::newRow("stalled past the timeout") << Reply(201, {{"delay", 2}}) << 300 << 0 << ""
                                                  << "no answer within 300 ms";
    }
    void carrierReportsWhatCameBack() {
        QFETCH(QJsonObject, reply);
        QFETCH(int, timeout_ms);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, error_part);
        FakeHttpServer server(PostScript({reply}));
        QVERIFY(server.Start());
        HttpCarrier carrier{std::chrono::milliseconds(timeout_ms)};
        HttpRequest request;
        request.url = (server.Base() + "/api/telemetry/").toStdString();
        request.headers = {{"Content-Type", "text/plain"}};
        request.body = "hello";
        std::optional<HttpReply> answer;
        carrier.Send(request, [&](const HttpReply& r) { answer = r; });
        QCOMPARE(carrier.Pending(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(carrier.Pending(), 0);
        QCOMPARE(answer->status, status);
        QCOMPARE(QString::fromStdString(answer->body), body);
        if (error_part.isEmpty()) {
            QCOMPARE(QString::fromStdString(answer->transport_error), QString());
        } else {
            QVERIFY2(QString::fromStdString(answer->transport_error).contains(error_part),
                     answer->transport_error.c_str());
        }
        if (reply.contains("headers")) QCOMPARE(answer->Header("x-seen"), std::string("yes"));
        const std::vector<FakeHttpServer::Request> requests = server.Requests();
        QCOMPARE(requests.size(), std::size_t{1});
        QCOMPARE(requests[0].body, QString("hello"));
        QCOMPARE(requests[0].Header("Content-Type"), QString("text/plain"));
    }

    void carrierReportsARefusedConnection() {
        HttpCarrier carrier{5000ms};
        HttpRequest request;
        request.url = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/";
        std::optional<HttpReply> answer;
        carrier.Send(request, [&](const HttpReply& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(answer->status, 0);
        QCOMPARE(answer->transport_error, std::string("connection refused"));
    }

    void carrierErrorsNeverQuoteTheAddress_data() {
        QTest::addColumn<QJsonObject>("reply");  // empty: nobody listens
        QTest::newRow("refused") << QJsonObject{};
        QTest::newRow("stalled") << Reply(201, {{"delay", 2}});
        QTest::newRow("closed mid-reply") << Reply(201, {{"close", true}});
        QTest::newRow("unauthorized") << Reply(401);
    }
    void carrierErrorsNeverQuoteTheAddress() {
        QFETCH(QJsonObject, reply);
        FakeHttpServer server(PostScript({reply}));
        quint16 port = RefusedPort();
        if (!reply.isEmpty()) {
            QVERIFY(server.Start());
            port = server.Port();
        }
        HttpCarrier carrier{300ms};
        HttpRequest request;
        request.url = "http://okris:hunter2@127.0.0.1:" + std::to_string(port) +
                      "/write?db=okris&u=okris&p=hunter2";
        std::optional<HttpReply> answer;
        carrier.Send(request, [&](const HttpReply& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        const std::string said = answer->transport_error + answer->body;
        QVERIFY2(said.find("hunter2") == std::string::npos, said.c_str());
        if (answer->status == 0) QVERIFY(!answer->transport_error.empty());
    }

    void carrierDropsWithoutAnswering() {
        FakeHttpServer server(PostScript({Reply(201, {{"delay", 2}})}));
        QVERIFY(server.Start());
        HttpCarrier carrier{5000ms};
        HttpRequest request;
        request.url = server.Base().toStdString() + "/";
        int answers = 0;
        carrier.Send(request, [&](const HttpReply&) { ++answers; });
        QTRY_COMPARE_WITH_TIMEOUT(server.Requests().size(), std::size_t{1}, 10000);
        carrier.AbortAll();
        QCOMPARE(carrier.Pending(), 0);
        // A later request on the same carrier is answered, and the dropped one never is.
        std::optional<HttpReply> answer;
        carrier.Send(request, [&](const HttpReply& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(answer->status, 201);
        QCOMPARE(answers, 0);
    }

    // A redirect is followed only where the request keeps its method, body and token on the same
    // server; any other comes back to the caller, its Location a whole address.
    void carrierFollowsOnlyRedirectsThatKeepTheRequest_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonObject>("routes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("location");  // of the answer; "{base}"/"{port}" filled in
        QTest::addColumn<QStringList>("seen");  // what the server was asked, in order
        auto to = [](int status, const QString& location) {
            return Reply(status, {{"headers", QJsonObject{{"Location", location}}}});
        };
        QTest::newRow("POST 307 on the same server")
            << "POST" << QJsonObject{{"POST /a", to(307, "/b")}} << 201 << ""
            << QStringList{"POST /a", "POST /b"};
        QTest::newRow("POST 308 to a whole address")
            << "POST" << QJsonObject{{"POST /a", to(308, "{base}/b")}} << 201 << ""
            << QStringList{"POST /a", "POST /b"};
        for (int status : {301, 302, 303})
            QTest::addRow("POST %d comes back", status)
                << "POST" << QJsonObject{{"POST /a", to(status, "/a/")}} << status << "{base}/a/"
                << QStringList{"POST /a"};
        QTest::newRow("POST 301 to https comes back")
            << "POST" << QJsonObject{{"POST /a", to(301, "https://127.0.0.1/a")}} << 301
            << "https://127.0.0.1/a" << QStringList{"POST /a"};
        QTest::newRow("POST 307 to another host comes back")
            << "POST" << QJsonObject{{"POST /a", to(307, "http://localhost:{port}/b")}} << 307
            << "http://localhost:{port}/b" << QStringList{"POST /a"};
        QTest::newRow("POST 307 to another port comes back")
            << "POST" << QJsonObject{{"POST /a", to(307, "http://127.0.0.1:9/b")}} << 307
            << "http://127.0.0.1:9/b" << QStringList{"POST /a"};
        QTest::newRow("POST 307 in a loop stops")
            << "POST" << QJsonObject{{"POST /a", to(307, "/a")}} << 307 << "{base}/a"
            << QStringList(6, "POST /a");
        QTest::newRow("GET 301 on the same server")
            << "GET"
            << QJsonObject{{"GET /a", to(301, "/b")}, {"GET /b", Reply(200, {{"body", "page"}})}}
            << 200 << "" << QStringList{"GET /a", "GET /b"};
        QTest::newRow("GET 302 to another host comes back")
            << "GET" << QJsonObject{{"GET /a", to(302, "http://localhost:{port}/b")}} << 302
            << "http://localhost:{port}/b" << QStringList{"GET /a"};
    }
    void carrierFollowsOnlyRedirectsThatKeepTheRequest() {
        QFETCH(QString, method);
        QFETCH(QJsonObject, routes);
        QFETCH(int, status);
        QFETCH(QString, location);
        QFETCH(QStringList, seen);
        FakeHttpServer server(QJsonObject{{"routes", routes}, {"GET_default", Reply(401)}});
        QVERIFY(server.Start());
        HttpCarrier carrier{5000ms};
        HttpRequest request;
        request.method = method.toStdString();
        request.url = (server.Base() + "/a").toStdString();
        request.headers = {{"Authorization", "Token t0ken"}};
        if (method == "POST") request.body = "hello";
        std::optional<HttpReply> answer;
        carrier.Send(request, [&](const HttpReply& r) { answer = r; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(carrier.Pending(), 0);
        QCOMPARE(answer->status, status);
        QCOMPARE(QString::fromStdString(answer->Header("Location")),
                 QString(location)
                     .replace("{base}", server.Base())
                     .replace("{port}", QString::number(server.Port())));
        QStringList asked;
        for (const FakeHttpServer::Request& logged : server.Requests()) {
            asked << logged.method + " " + logged.path;
            QCOMPARE(logged.body, QString::fromStdString(request.body));
            QCOMPARE(logged.Header("Authorization"), QString("Token t0ken"));
        }
        QCOMPARE(asked, seen);
    }

    // --- SatNOGS -----------------------------------------------------------------------------

    void satnogsFieldsAsTheServerReadsThem_data() {
        QTest::addColumn<QString>("locator");
        QTest::addColumn<double>("latitude");  // NaN: not set
        QTest::addColumn<double>("longitude");
        QTest::addColumn<Satellite>("satellite");
        QTest::addColumn<QString>("norad");
        QTest::addColumn<QString>("latitude_text");
        QTest::addColumn<QString>("longitude_text");
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("6-character locator, west and north")
            << "FN31pr" << none << none << Satellite::OkrisA << "43803"
            << "41.73N"
            << "72.71W";
        QTest::newRow("4-character locator, east and south")
            << "PF95" << none << none << Satellite::OkrisB << "43804"
            << "34.50S"
            << "139.00E";
        QTest::newRow("coordinates win over the locator")
            << "FN31pr" << -33.8688 << 151.2093 << Satellite::OkrisA << "43803"
            << "33.87S"
            << "151.21E";
    }
    void satnogsFieldsAsTheServerReadsThem() {
        QFETCH(QString, locator);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(Satellite, satellite);
        QFETCH(QString, norad);
        QFETCH(QString, latitude_text);
        QFETCH(QString, longitude_text);
        FakeHttpServer server(QJsonObject{});
        QVERIFY(server.Start());
        StationSettings station = Station(server.Base());
        station.locator = locator.toStdString();
        if (!std::isnan(latitude)) station.latitude = latitude;
        if (!std::isnan(longitude)) station.longitude = longitude;
        Forwarding forwarding(station);
        // 2021-03-15 13:14:04 UTC.
        const ReceivedBeacon beacon = Received(7, TimePoint(1615814044s), satellite);
        forwarding.Queue(beacon);
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.Counts().sent, std::int64_t{1}, 10000);

        const std::vector<FakeHttpServer::Request> requests = server.Requests();
        QCOMPARE(requests.size(), std::size_t{1});
        const FakeHttpServer::Request& request = requests[0];
        QCOMPARE(request.method, QString("POST"));
        QCOMPARE(request.path, QString("/api/telemetry/"));
        QCOMPARE(request.Header("Content-Type"), QString("application/x-www-form-urlencoded"));
        const std::vector<std::pair<QString, QString>> expected = {
            {"noradID", norad},
            {"source", "DL1ABC"},
            {"timestamp", "2021-03-15T13:14:04.000Z"},
            {"frame", Hex(beacon.frame)},
            {"locator", "longLat"},
            {"longitude", longitude_text},
            {"latitude", latitude_text},
            {"version", "okris-decoder " +
                            QString::fromLatin1(kProgramVersion.data(),
                                                static_cast<qsizetype>(kProgramVersion.size()))}};
        const std::vector<std::pair<QString, QString>> fields = FormFields(request.body);
        for (const auto& [name, value] : expected) {
            int seen = 0;
            for (const auto& [field, text] : fields)
                if (field == name) {
                    ++seen;
                    QCOMPARE(text, value);
                }
            QVERIFY2(seen == 1, qPrintable(name + " appears " + QString::number(seen) + " times"));
        }
        QCOMPARE(fields.size(), expected.size());
        QVERIFY(forwarding.changes > 0);
    }

    void rejectedBeaconIsKeptWithItsReasonAndNotRetried() {
        FakeHttpServer server(
            PostScript({Reply(400, {{"body", R"({"frame":["This field may not be blank."]})"}})}));
        QVERIFY(server.Start());
        Forwarding forwarding(Station(server.Base()));
        const std::int64_t id = forwarding.Queue(Received(1, forwarding.now));
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.Counts().rejected, std::int64_t{1}, 10000);
        QVERIFY2(forwarding.outbox->RejectionReason(id).find("blank") != std::string::npos,
                 forwarding.outbox->RejectionReason(id).c_str());
        forwarding.Advance(24h);
        QCOMPARE(forwarding.forwarder->InFlight(), std::int64_t{0});
        QCOMPARE(forwarding.Counts().waiting, std::int64_t{0});
        QCOMPARE(server.Requests().size(), std::size_t{1});
    }

    // Each failure leaves the beacon waiting, not sent before its delay, and then delivered.
    void failedExchangeIsRetriedUntilDelivered_data() {
        QTest::addColumn<QJsonObject>("failure");
        QTest::addColumn<int>("timeout_ms");
        QTest::addColumn<int>("not_before_ms");  // after the failure, still not due
        QTest::newRow("500") << Reply(500, {{"body", "oops"}}) << 5000 << 400;
        QTest::newRow("503") << Reply(503) << 5000 << 400;
        QTest::newRow("429 with Retry-After")
            << Reply(429, {{"headers", QJsonObject{{"Retry-After", "600"}}}}) << 5000 << 599000;
        QTest::newRow("stalled past the timeout") << Reply(201, {{"delay", 2}}) << 300 << 400;
        QTest::newRow("closed mid-reply") << Reply(201, {{"close", true}}) << 5000 << 400;
    }
    void failedExchangeIsRetriedUntilDelivered() {
        QFETCH(QJsonObject, failure);
        QFETCH(int, timeout_ms);
        QFETCH(int, not_before_ms);
        FakeHttpServer server(PostScript({failure}));
        QVERIFY(server.Start());
        Forwarding forwarding(Station(server.Base()), std::chrono::milliseconds(timeout_ms));
        const std::int64_t id = forwarding.Queue(Received(1, forwarding.now));
        QCOMPARE(forwarding.forwarder->InFlight(), std::int64_t{1});
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.forwarder->InFlight(), std::int64_t{0}, 10000);
        QCOMPARE(forwarding.outbox->States(std::vector<std::int64_t>{id}),
                 std::vector<OutboxState>{OutboxState::Waiting});
        QVERIFY(!forwarding.StatusOf().last_error.empty());
        QVERIFY(forwarding.StatusOf().settings_error.empty());

        forwarding.Advance(std::chrono::milliseconds(not_before_ms));
        QCOMPARE(forwarding.forwarder->InFlight(), std::int64_t{0});

        // A loaded machine may miss even a good answer's short timeout: look again a few times.
        for (int round = 0; round < 5 && forwarding.Counts().sent == 0; ++round) {
            forwarding.Advance(1h);
            QCOMPARE(forwarding.forwarder->InFlight(), std::int64_t{1});
            QTRY_COMPARE_WITH_TIMEOUT(forwarding.forwarder->InFlight(), std::int64_t{0}, 10000);
        }
        QCOMPARE(forwarding.Counts().sent, std::int64_t{1});
        QCOMPARE(forwarding.Counts().waiting, std::int64_t{0});
        const std::vector<FakeHttpServer::Request> requests = server.Requests();
        QVERIFY(requests.size() >= 2);
        for (const FakeHttpServer::Request& request : requests)
            QCOMPARE(request.body, requests[0].body);
    }

    void serverDownAtTheStartAndUpLater() {
        const quint16 port = RefusedPort();
        Forwarding forwarding(Station(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        const std::int64_t id = forwarding.Queue(Received(1, forwarding.now));
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.forwarder->InFlight(), std::int64_t{0}, 10000);
        QCOMPARE(forwarding.StatusOf().last_error, std::string("connection refused"));
        QCOMPARE(forwarding.outbox->States(std::vector<std::int64_t>{id}),
                 std::vector<OutboxState>{OutboxState::Waiting});

        FakeHttpServer server(QJsonObject{});
        QVERIFY(server.Start(port));
        forwarding.Advance(1h);
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.Counts().sent, std::int64_t{1}, 10000);
        QCOMPARE(server.Requests().size(), std::size_t{1});
    }

    void stationPositionRefusedPausesUntilNewSettings() {
        FakeHttpServer server(
            PostScript({Reply(400, {{"body", R"({"latitude":["This field is required."]})"}})}));
        QVERIFY(server.Start());
        Forwarding forwarding(Station(server.Base()));
        forwarding.Queue(Received(1, forwarding.now));
        QTRY_VERIFY_WITH_TIMEOUT(!forwarding.StatusOf().settings_error.empty(), 10000);
        forwarding.Advance(1h);
        QCOMPARE(forwarding.forwarder->InFlight(), std::int64_t{0});
        QCOMPARE(forwarding.Counts().waiting, std::int64_t{1});
        forwarding.pump->SetStation(Station(server.Base()));
        forwarding.forwarder->Kick();
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.Counts().sent, std::int64_t{1}, 10000);
    }

    // An address the server redirects, or one that is not its telemetry endpoint, would refuse
    // every beacon alike: SatNOGS pauses with the address to use, the beacons wait.
    void satnogsAddressNotTheEndpointPauses_data() {
        QTest::addColumn<QString>("path");  // of SATNOGS_URL
        QTest::addColumn<QJsonObject>("routes");
        QTest::addColumn<QString>("error_part");  // "{base}"/"{port}" filled in
        const QJsonObject refused =
            Reply(401, {{"body", R"({"detail":"Authentication credentials were not provided."})"}});
        QTest::newRow("no trailing slash")
            << "/api/telemetry"
            << QJsonObject{{"POST /api/telemetry",
                            Reply(301,
                                  {{"headers", QJsonObject{{"Location", "/api/telemetry/"}}}})},
                           {"GET /api/telemetry/", refused}}
            << "{base}/api/telemetry/";
        QTest::newRow("http moved to https")
            << "/api/telemetry/"
            << QJsonObject{{"POST /api/telemetry/",
                            Reply(301, {{"headers", QJsonObject{{"Location",
                                                                 "https://127.0.0.1:{port}/api/"
                                                                 "telemetry/"}}}})},
                           {"GET /api/telemetry/", refused}}
            << "https://127.0.0.1:{port}/api/telemetry/";
        QTest::newRow("another server's 307")
            << "/api/telemetry/"
            << QJsonObject{{"POST /api/telemetry/",
                            Reply(307, {{"headers", QJsonObject{{"Location",
                                                                 "http://localhost:{port}/x/"}}}})}}
            << "http://localhost:{port}/x/";
        QTest::newRow("not found")
            << "/telemetry/" << QJsonObject{{"POST /telemetry/", Reply(404)}} << "HTTP 404";
        QTest::newRow("login wanted")
            << "/api/telemetry/" << QJsonObject{{"POST /api/telemetry/", refused}}
            << "credentials were not provided";
    }
    void satnogsAddressNotTheEndpointPauses() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, routes);
        QFETCH(QString, error_part);
        FakeHttpServer server(QJsonObject{{"routes", routes}});
        QVERIFY(server.Start());
        StationSettings station = Station(server.Base());
        station.satnogs_url = (server.Base() + path).toStdString();
        Forwarding forwarding(station);
        for (int k = 0; k < 3; ++k)
            forwarding.Queue(Received(k, forwarding.now + std::chrono::seconds(k)));
        QTRY_VERIFY_WITH_TIMEOUT(
            !forwarding.StatusOf().settings_error.empty() || forwarding.Counts().waiting < 3,
            10000);
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.forwarder->InFlight(), std::int64_t{0}, 10000);
        const QString error = QString::fromStdString(forwarding.StatusOf().settings_error);
        QVERIFY2(error.contains("SATNOGS_URL"), qPrintable(error));
        error_part.replace("{base}", server.Base())
            .replace("{port}", QString::number(server.Port()));
        QVERIFY2(error.contains(error_part), qPrintable(error));
        QCOMPARE(forwarding.Counts().waiting, std::int64_t{3});
        QCOMPARE(forwarding.Counts().rejected, std::int64_t{0});
        const std::size_t asked = server.Requests().size();
        forwarding.Advance(1h);
        QCOMPARE(forwarding.forwarder->InFlight(), std::int64_t{0});
        QCOMPARE(server.Requests().size(), asked);
        for (const FakeHttpServer::Request& request : server.Requests())
            QCOMPARE(request.method, QString("POST"));
    }

    void satnogs307OnTheSameServerDeliversTheSameBody() {
        FakeHttpServer server(QJsonObject{
            {"routes",
             QJsonObject{
                 {"POST /api/telemetry/",
                  Reply(307, {{"headers", QJsonObject{{"Location", "/api/v2/telemetry/"}}}})}}}});
        QVERIFY(server.Start());
        Forwarding forwarding(Station(server.Base()));
        forwarding.Queue(Received(1, forwarding.now));
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.Counts().sent, std::int64_t{1}, 10000);
        const std::vector<FakeHttpServer::Request> requests = server.Requests();
        QCOMPARE(requests.size(), std::size_t{2});
        QCOMPARE(requests[1].method, QString("POST"));
        QCOMPARE(requests[1].path, QString("/api/v2/telemetry/"));
        QCOMPARE(requests[1].body, requests[0].body);
        QVERIFY(FormFields(requests[1].body).size() > 1);
    }

    void stopDropsRequestsAndLeavesTheirBeaconsWaiting() {
        FakeHttpServer server(PostScript({Reply(201, {{"delay", 2}, {"repeat", 2}})}));
        QVERIFY(server.Start());
        Forwarding forwarding(Station(server.Base()));
        forwarding.Queue(Received(1, forwarding.now));
        forwarding.Queue(Received(2, forwarding.now));
        // A server yet to answer gets one request at a time.
        QTRY_COMPARE_WITH_TIMEOUT(server.Requests().size(), std::size_t{1}, 10000);
        forwarding.forwarder->Stop();
        QCOMPARE(forwarding.forwarder->InFlight(), std::int64_t{0});
        forwarding.Advance(1h);
        QCOMPARE(forwarding.forwarder->InFlight(), std::int64_t{0});
        QCOMPARE(forwarding.Counts().waiting, std::int64_t{2});
    }

    void settlingTakesTheAnswersOnTheirWayAndStartsNothingMore_data() {
        QTest::addColumn<double>("answer_after_s");
        QTest::addColumn<int>("wait_ms");
        QTest::addColumn<std::int64_t>("sent");
        QTest::newRow("answered within the wait") << 1.0 << 4000 << std::int64_t{1};
        QTest::newRow("the wait runs out") << 3.0 << 200 << std::int64_t{0};
    }
    void settlingTakesTheAnswersOnTheirWayAndStartsNothingMore() {
        QFETCH(double, answer_after_s);
        QFETCH(int, wait_ms);
        QFETCH(std::int64_t, sent);
        FakeHttpServer server(
            QJsonObject{{"POST_default", Reply(201, {{"delay", answer_after_s}})}});
        QVERIFY(server.Start());
        Forwarding forwarding(Station(server.Base()));
        forwarding.Queue(Received(1, forwarding.now));
        forwarding.Queue(Received(2, forwarding.now));
        QTRY_COMPARE_WITH_TIMEOUT(server.Requests().size(), std::size_t{1}, 10000);
        int settled = 0;
        forwarding.forwarder->Settle(std::chrono::milliseconds(wait_ms), [&settled] { ++settled; });
        QCOMPARE(settled, 0);
        QTRY_COMPARE_WITH_TIMEOUT(settled, 1, 10000);
        QCOMPARE(forwarding.forwarder->InFlight(), std::int64_t{0});
        QCOMPARE(forwarding.Counts().sent, sent);
        QCOMPARE(forwarding.Counts().waiting, 2 - sent);
        forwarding.Advance(1h);
        QCOMPARE(forwarding.forwarder->InFlight(), std::int64_t{0});
        QCOMPARE(server.Requests().size(), std::size_t{1});
    }

    void manyBeaconsAreEachDeliveredOnce() {
        FakeHttpServer server(QJsonObject{});
        QVERIFY(server.Start());
        Forwarding forwarding(Station(server.Base()));
        constexpr int kBeacons = 40;
        for (int k = 0; k < kBeacons; ++k)
            forwarding.Queue(Received(k, forwarding.now + std::chrono::seconds(k)));
        QVERIFY(forwarding.forwarder->InFlight() <= kRequestsInFlight);
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.Counts().sent, std::int64_t{kBeacons}, 20000);
        std::set<QString> bodies;
        std::set<QString> connections;
        for (const FakeHttpServer::Request& request : server.Requests()) {
            QVERIFY2(bodies.insert(request.body).second, "a beacon was sent twice");
            connections.insert(request.client);
        }
        QCOMPARE(bodies.size(), std::size_t{kBeacons});
        // Kept alive: no more connections than requests at once.
        QVERIFY2(connections.size() <= std::size_t{kRequestsInFlight},
                 qPrintable(QString::number(connections.size()) + " connections"));
    }

    // --- InfluxDB ----------------------------------------------------------------------------

    void influxWriteCarriesTheLines() {
        FakeHttpServer server(QJsonObject{{"POST_default", Reply(204)}});
        QVERIFY(server.Start());
        StationSettings station = Station(server.Base());
        station.satnogs_forward = false;
        station.influx_url = (server.Base() + "/write?db=okris").toStdString();
        station.influx_token = "t0ken";
        Forwarding forwarding(station);
        // Two beacons of one second, a third a second later.
        const TimePoint second = TimePoint(1'700'000'000s);
        std::string error;
        for (const ReceivedBeacon& beacon :
             {Received(1, second), Received(2, second), Received(3, second + 1s)})
            QVERIFY(!forwarding.pump->Queue(beacon, error).empty());
        forwarding.forwarder->Kick();
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.Counts(Destination::Influx).sent, std::int64_t{3},
                                  10000);
        // After the question for the server's version, which this one does not answer.
        std::vector<FakeHttpServer::Request> requests = server.Requests();
        QCOMPARE(requests.size(), std::size_t{2});
        QCOMPARE(requests[0].method + " " + requests[0].path, QString("GET /ping"));
        QCOMPARE(requests[0].Header("Authorization"), QString("Token t0ken"));
        requests.erase(requests.begin());
        QCOMPARE(requests[0].path, QString("/write"));
        QVERIFY2(requests[0].query.split('&').contains("db=okris"), qPrintable(requests[0].query));
        QVERIFY2(requests[0].query.split('&').contains("precision=ms"),
                 qPrintable(requests[0].query));
        QCOMPARE(requests[0].Header("Authorization"), QString("Token t0ken"));
        const QStringList lines = requests[0].body.split('\n');
        QCOMPARE(lines.size(), 3);
        const QStringList stamps = {"1700000000000", "1700000000001", "1700000001000"};
        for (int k = 0; k < 3; ++k) {
            QVERIFY2(lines[k].startsWith("okris,satellite=OKRIS-A,station=DL1ABC "),
                     qPrintable(lines[k]));
            QCOMPARE(lines[k].section(' ', -1), stamps[k]);
        }
    }

    // The server's version (/ping) decides which INFLUX_URL forms can keep the station's history:
    // InfluxDB 2.x takes /write?db= into a bucket of three days that it creates for it.
    void influxServerVersionDecidesTheAddress_data() {
        QTest::addColumn<QJsonObject>("ping");  // the reply to GET /ping; empty: none (404)
        QTest::addColumn<QString>("target");    // INFLUX_URL after the server's address
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("error_part");  // empty: the points are written
        auto version = [](const char* v) {
            return Reply(204, {{"headers", QJsonObject{{"X-Influxdb-Version", v}}}});
        };
        QTest::newRow("1.x, /write?db=") << version("1.8.10") << "/write?db=okris"
                                         << ""
                                         << "";
        QTest::newRow("no version said, /write?db=") << QJsonObject{} << "/write?db=okris"
                                                     << ""
                                                     << "";
        QTest::newRow("2.x, /write?db=") << version("v2.7.4") << "/write?db=okris"
                                         << "t0ken"
                                         << "/api/v2/write?org=ORG&bucket=BUCKET";
        QTest::newRow("2.x, /api/v2/write")
            << version("v2.7.4") << "/api/v2/write?org=station&bucket=okris"
            << "t0ken"
            << "";
        QTest::newRow("2.x, /api/v2/write without a token")
            << version("v2.7.4") << "/api/v2/write?org=station&bucket=okris"
            << ""
            << "INFLUX_TOKEN";
        QTest::newRow("2.x, /api/v2/write without the organization")
            << version("2.7.1") << "/api/v2/write?bucket=okris"
            << "t0ken"
            << "org=";
        QTest::newRow("3, /write?db=") << version("3.0.1") << "/write?db=okris"
                                       << "t0ken"
                                       << "";
        QTest::newRow("3, /api/v2/write?bucket=")
            << version("3.0.1") << "/api/v2/write?bucket=okris"
            << "t0ken"
            << "";
        QTest::newRow("3, /write without a database") << version("3.2.0") << "/write"
                                                      << "t0ken"
                                                      << "db=";
    }
    void influxServerVersionDecidesTheAddress() {
        QFETCH(QJsonObject, ping);
        QFETCH(QString, target);
        QFETCH(QString, token);
        QFETCH(QString, error_part);
        QJsonObject script{{"POST_default", Reply(204)}};
        if (!ping.isEmpty()) script["routes"] = QJsonObject{{"GET /ping", ping}};
        FakeHttpServer server(script);
        QVERIFY(server.Start());
        StationSettings station = Station(server.Base());
        station.satnogs_forward = false;
        station.influx_url = (server.Base() + target).toStdString();
        station.influx_token = token.toStdString();
        Forwarding forwarding(station);
        forwarding.Queue(Received(1, forwarding.now));
        forwarding.Queue(Received(2, forwarding.now + 1s));
        QTRY_VERIFY_WITH_TIMEOUT(
            forwarding.Counts(Destination::Influx).sent == 2 ||
                !forwarding.StatusOf(Destination::Influx).settings_error.empty(),
            10000);
        QTRY_COMPARE_WITH_TIMEOUT(forwarding.forwarder->InFlight(), std::int64_t{0}, 10000);
        const QString error =
            QString::fromStdString(forwarding.StatusOf(Destination::Influx).settings_error);
        std::vector<FakeHttpServer::Request> writes;
        for (const FakeHttpServer::Request& request : server.Requests())
            if (request.method == "POST") writes.push_back(request);
        if (error_part.isEmpty()) {
            QCOMPARE(error, QString());
            QCOMPARE(forwarding.Counts(Destination::Influx).sent, std::int64_t{2});
            qsizetype points = 0;
            for (const FakeHttpServer::Request& write : writes) {
                points += write.body.split('\n').size();
                QCOMPARE(write.path, target.section('?', 0, 0));
                if (!token.isEmpty())
                    QCOMPARE(write.Header("Authorization"), QString("Token " + token));
            }
            QCOMPARE(points, qsizetype{2});
        } else {
            QVERIFY2(error.contains("INFLUX_URL") || error.contains("INFLUX_TOKEN"),
                     qPrintable(error));
            QVERIFY2(error.contains(error_part), qPrintable(error));
            QVERIFY2(!token.isEmpty() || !error.contains("t0ken"), qPrintable(error));
            QCOMPARE(forwarding.Counts(Destination::Influx).waiting, std::int64_t{2});
            QCOMPARE(writes.size(), std::size_t{0});
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpForwarder)
#include "test_http_forwarder.moc"
