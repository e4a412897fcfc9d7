// Forwarding throughput: beacons from a real outbox through ForwardPump and HttpForwarder to a
// server on 127.0.0.1, kRequestsInFlight requests at a time over kept-alive connections.
//
// Two servers: tests/support/fake_http_server.py (the tests' scripted server, which writes a log
// line per request and may itself be the limit), and a minimal responder on its own thread that
// answers every request with 201 and an empty body, which measures our side.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "forward/forward_pump.h"
#include "model/beacon_builder.h"
#include "transport/http_forwarder.h"

namespace {

using namespace okris;

// Answers "201 Created" to every request of every connection, keeping connections open.
class FastResponder : public QThread {
  public:
    // Starts the thread and blocks on ready_ until run() has a listening server, so Port() returns
    // the bound port as soon as construction ends.
    FastResponder() {
        start();
        ready_.acquire();
    }
    // quit() ends the exec() loop in run(); wait() joins the thread, so the QTcpServer and its
    // sockets on run()'s stack are gone before the object is.
    ~FastResponder() override {
        quit();
        wait();
    }
    quint16 Port() const { return port_; }
    std::int64_t Requests() const { return requests_; }

  protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        port_ = server.serverPort();
        // The server and every socket belong to this thread, so these lambdas run here and never
        // on the benchmark's thread; that is why requests_ is atomic.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // One buffer per connection, shared into its readyRead lambda, so a request split
                // over several reads accumulates until complete.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, this] {
                    buffer->append(socket->readAll());
                    // Several requests can arrive in one read, so each complete one is consumed
                    // and answered in turn; the loop returns as soon as a head or body is still
                    // short.
                    for (;;) {
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        if (end < 0) return;
                        qsizetype length = 0;
                        // Header names match case-insensitively, and 15 is the length of
                        // "content-length:"; with no such header the body is taken as empty.
                        for (const QByteArray& line : buffer->left(end).split('\n'))
                            if (line.toLower().startsWith("content-length:"))
                                length = line.mid(15).trimmed().toLongLong();
                        // Example: a head whose blank line starts at offset 120 with
                        // Content-Length: 300 needs at least 424 buffered bytes, and exactly those
                        // 424 are then removed.
                        if (buffer->size() < end + 4 + length) return;
                        buffer->remove(0, end + 4 + length);
                        ++requests_;
                        socket->write("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n");
                    }
                });
                // The socket is deleted on this thread once the client disconnects.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        ready_.release();
        exec();
    }

  private:
    QSemaphore ready_;
    quint16 port_ = 0;
    std::atomic<std::int64_t> requests_ = 0;
};

// The tests' scripted server with its default answer (201 to every POST).
class PythonServer {
  public:
    // The script is the JSON object "{}", so the server gives its default answer; it reports its
    // port by writing it to the port file.
    PythonServer() {
        QFile script(folder_.filePath("script.json"));
        script.open(QIODevice::WriteOnly);
        script.write("{}");
        script.close();
        process_.setWorkingDirectory(folder_.path());
        process_.start(
            "python3",
            {QStringLiteral(OKRIS_SOURCE_DIR "/tests/support/fake_http_server.py"), "--port-file",
             folder_.filePath("port"), "--log", folder_.filePath("log.jsonl"), "--script",
             folder_.filePath("script.json")});
        // Polls for the port file every 20 ms for up to 30 s and stops early if the process exits;
        // on failure port_ stays 0, which Send reports as "server did not start".
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            QFile port(folder_.filePath("port"));
            if (port.open(QIODevice::ReadOnly)) {
                port_ = port.readAll().trimmed().toUShort();
                break;
            }
            QThread::msleep(20);
        }
    }
    ~PythonServer() {
        process_.kill();
        process_.waitForFinished();
    }
    quint16 Port() const { return port_; }

  private:
    QTemporaryDir folder_;
    QProcess process_;
    quint16 port_ = 0;
};

// Seed 5 gives the same beacons every run; byte 40 cycles through k % 256 and byte 41 is
// pseudo-random, with reception times one second apart.
std::vector<ReceivedBeacon> Beacons(int count) {
    std::vector<ReceivedBeacon> beacons;
    std::mt19937 random(5);
    for (int k = 0; k < count; ++k) {
        BeaconContent content;
        content.raw[40] = k % 256;
        content.raw[41] = static_cast<std::int64_t>(random() % 256);
        const std::vector<std::uint8_t> kiss = BuildBeaconFrame(content);
        ReceivedBeacon& beacon = beacons.emplace_back();
        beacon.reception_time = std::chrono::sys_seconds(std::chrono::seconds(1'700'000'000 + k));
        // The stored frame is the built frame without its first byte.
        beacon.frame.assign(kiss.begin() + 1, kiss.end());
    }
    return beacons;
}

// With influx set, only the Influx URL is filled in; otherwise SatNOGS forwarding is switched on
// with its URL.
StationSettings Station(quint16 port, bool influx) {
    StationSettings station;
    station.callsign = "DL1ABC";
    station.locator = "JO62QM";
    station.norad_a = 43803;
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    if (influx)
        station.influx_url = base + "/write?db=okris";
    else {
        station.satnogs_forward = true;
        station.satnogs_url = base + "/api/telemetry/";
    }
    return station;
}

// Queues `beacons` into a fresh outbox (not timed) and times sending them all.
void Send(benchmark::State& state, quint16 port, bool influx) {
    if (port == 0) {
        state.SkipWithError("server did not start");
        return;
    }
    // Beacons are built once, outside the iterations and the timing.
    const std::vector<ReceivedBeacon> beacons = Beacons(static_cast<int>(state.range(0)));
    const Destination destination = influx ? Destination::Influx : Destination::Satnogs;
    // Untimed: a fresh outbox in a temporary folder, filled with every beacon. Timed: from Kick()
    // until the event loop quits.
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        std::string error;
        std::unique_ptr<Outbox> outbox = Outbox::Open(
            std::filesystem::path(folder.filePath("outbox.sqlite").toStdString()), error);
        if (!outbox) {
            state.SkipWithError(error.c_str());
            return;
        }
        ForwardPump pump(*outbox, Station(port, influx));
        for (const ReceivedBeacon& beacon : beacons) pump.Queue(beacon, error);
        QEventLoop loop;
        // Whenever this callback runs and finds no request in flight, the timed loop ends.
        HttpForwarder forwarder(pump, [&] {
            if (pump.InFlight() == 0) loop.quit();
        });
        // Bounds a stalled run to 120 s; the loop then quits with beacons unsent, which the count
        // check below reports.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        state.ResumeTiming();

        forwarder.Kick();
        loop.exec();

        state.PauseTiming();
        // Every queued beacon must be marked sent to the chosen destination; otherwise the run is
        // skipped with the outbox's last error.
        const DestinationCounts counts = outbox->Counts(destination);
        if (counts.sent != static_cast<std::int64_t>(beacons.size())) {
            state.SkipWithError(("sent " + std::to_string(counts.sent) + " of " +
                                 std::to_string(beacons.size()) + ": " + counts.last_error)
                                    .c_str());
            return;
        }
        state.ResumeTiming();
    }
    // Throughput counts every beacon of every iteration, e.g. 3 iterations of 5000 give 15000
    // items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["in_flight"] = kRequestsInFlight;
}

void BM_SatnogsToFastResponder(benchmark::State& state) {
    FastResponder server;
    Send(state, server.Port(), false);
}
BENCHMARK(BM_SatnogsToFastResponder)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SatnogsToPythonServer(benchmark::State& state) {
    PythonServer server;
    Send(state, server.Port(), false);
}
BENCHMARK(BM_SatnogsToPythonServer)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InfluxToFastResponder(benchmark::State& state) {
    FastResponder server;
    Send(state, server.Port(), true);
}
BENCHMARK(BM_InfluxToFastResponder)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The QCoreApplication must exist before Send creates its event loops, timers and sockets.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
