// KissConnection and LiveRun against servers on 127.0.0.1 in the test's own event loop: the
// socket options of a connection, host lookups a stop never waits for, the capture claimed before
// anything connects, frames kept while the capture cannot be written and decoding held.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>

#include "core/capture_test_support.h"
#include "model/file_bytes.h"
#include "readers/kiss_reader.h"
#include "transport/kiss_connection.h"
#include "transport/live_run.h"

using namespace okris;
using namespace okris::test_support;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A port nobody listens on: bound once, then closed.
quint16 RefusedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

LiveSource TcpSource(const std::string& host, quint16 port) {
    LiveSource source;
    source.kind = LiveSource::Kind::Tcp;
    source.host = host;
    source.port = port;
    return source;
}

// Sends the k-th `per_connection` bytes (the last again once they run out) to the k-th client
// that connects, then closes it when `close_after` is set.
class SendingServer {
  public:
    explicit SendingServer(std::vector<Bytes> per_connection, bool close_after = false)
        : per_connection_(std::move(per_connection)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, close_after] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                const std::size_t k = std::min(connections_++, per_connection_.size() - 1);
                const Bytes& bytes = per_connection_[k];
                client->write(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qint64>(bytes.size()));
                if (close_after) client->disconnectFromHost();
            }
        });
    }
    // Closes every client connection now.
    void CloseClients() {
        for (QTcpSocket* client : server_.findChildren<QTcpSocket*>()) client->abort();
    }
    quint16 port() const { return server_.serverPort(); }
    std::size_t connections() const { return connections_; }

  private:
    QTcpServer server_;
    std::vector<Bytes> per_connection_;
    std::size_t connections_ = 0;
};

int SocketOption(std::intptr_t fd, int level, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    if (::getsockopt(static_cast<int>(fd), level, option, &value, &length) != 0) return -2;
    return value;
}

}  // namespace

class TestKissConnection : public QObject {
    Q_OBJECT

  private slots:
    void keepAliveIsOnForEveryConnection_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("expected");
        QTest::newRow("keepalive") << int{SOL_SOCKET} << int{SO_KEEPALIVE} << 1;
        QTest::newRow("first probe after 60 s idle") << int{IPPROTO_TCP} << int{TCP_KEEPIDLE} << 60;
        QTest::newRow("probes 10 s apart") << int{IPPROTO_TCP} << int{TCP_KEEPINTVL} << 10;
        QTest::newRow("lost after 6 probes") << int{IPPROTO_TCP} << int{TCP_KEEPCNT} << 6;
    }
    void keepAliveIsOnForEveryConnection() {
        QFETCH(int, level);
        QFETCH(int, option);
        QFETCH(int, expected);
        // The reconnection too: the options belong to each new socket.
        SendingServer server(std::vector<Bytes>{Bytes{}});
        KissConnection connection(TcpSource("127.0.0.1", server.port()), {});
        connection.Start();
        QTRY_COMPARE(connection.State(), LinkState::Connected);
        QCOMPARE(SocketOption(connection.SocketDescriptor(), level, option), expected);
        server.CloseClients();
        QTRY_COMPARE(connection.State(), LinkState::Retrying);
        QTRY_COMPARE(connection.State(), LinkState::Connected);
        QCOMPARE(server.connections(), std::size_t{2});
        QCOMPARE(SocketOption(connection.SocketDescriptor(), level, option), expected);
    }

    void retryDelaysDoubleUpToThirtySeconds_data() {
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<int>("next_ms");
        QTest::newRow("first") << 1000 << 2000;
        QTest::newRow("growing") << 8000 << 16000;
        QTest::newRow("capped") << 16000 << 30000;
        QTest::newRow("stays at the cap") << 30000 << 30000;
    }
    void retryDelaysDoubleUpToThirtySeconds() {
        QFETCH(int, delay_ms);
        QFETCH(int, next_ms);
        QCOMPARE(NextRetryDelay(std::chrono::milliseconds(delay_ms)).count(), next_ms);
    }

    void retryCountdownFollowsTheInjectedClock() {
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        KissConnection connection(TcpSource("127.0.0.1", RefusedPort()), {}, [&] { return now; });
        connection.Start();
        QTRY_COMPARE(connection.State(), LinkState::Retrying);
        QCOMPARE(connection.RetryInSeconds(), 1);
        now += std::chrono::milliseconds(999);
        QCOMPARE(connection.Status().retry_in_seconds, 1);
        now += std::chrono::milliseconds(1);
        QCOMPARE(connection.Status().retry_in_seconds, 0);
        connection.Stop();
        QVERIFY(!connection.Pending());
        QCOMPARE(connection.State(), LinkState::Off);
    }

    // A resolver that does not answer must not hold up a stop or the end of the program: the
    // lookup here blocks until the test lets it go, after the connection is gone.
    void stopAndDestructionDoNotWaitForAHostLookup() {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> gave_up{false};
        auto lookup = [released, &gave_up](const std::string&, std::string& error) {
            // A hang guard only: a stop that waited for the lookup would end up here.
            if (released.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
                gave_up = true;
            error = "no answer";
            return std::vector<std::string>{};
        };
        auto connection = std::make_unique<KissConnection>(
            TcpSource("kiss.example", 8001), KissConnection::Callbacks{}, SteadyClock{}, lookup);
        connection->Start();
        QCOMPARE(connection->State(), LinkState::Connecting);
        QVERIFY(connection->Pending());
        connection->Stop();
        QVERIFY(!connection->Pending());
        QCOMPARE(connection->State(), LinkState::Off);
        connection->Start();  // a second lookup, still blocked when the connection goes
        connection.reset();
        release.set_value();
        QVERIFY(!gave_up);
        QCoreApplication::processEvents();
    }

    void lookedUpAddressesAreTriedInTurn_data() {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<LinkState>("state");
        QTest::newRow("one address") << QStringList{"127.0.0.1"} << LinkState::Connected;
        QTest::newRow("first refused, second taken")
            << QStringList{"127.0.0.2", "127.0.0.1"} << LinkState::Connected;
        QTest::newRow("not found") << QStringList{} << LinkState::Retrying;
    }
    void lookedUpAddressesAreTriedInTurn() {
        QFETCH(QStringList, addresses);
        QFETCH(LinkState, state);
        SendingServer server(std::vector<Bytes>{Bytes{}});
        std::vector<std::string> found;
        for (const QString& a : addresses) found.push_back(a.toStdString());
        KissConnection connection(TcpSource("kiss.example", server.port()), {}, {},
                                  [found](const std::string& host, std::string& error) {
                                      if (host != "kiss.example") error = "asked for " + host;
                                      if (found.empty()) error = "Host not found";
                                      return found;
                                  });
        connection.Start();
        QTRY_COMPARE(connection.State(), state);
        if (state == LinkState::Retrying)
            QCOMPARE(connection.Reason(), std::string("Host not found"));
    }

    void everyLossEndsTheStream() {
        SendingServer server({{0xC0, 0x00, 0xC0}}, true);
        int ended = 0;
        KissConnection::Callbacks callbacks;
        callbacks.stream_ended = [&] { ++ended; };
        KissConnection connection(TcpSource("127.0.0.1", server.port()), callbacks);
        connection.Start();
        QTRY_VERIFY(server.connections() >= 2 && connection.State() == LinkState::Retrying);
        QCOMPARE(ended, static_cast<int>(server.connections()));
    }
};

class TestLiveRun : public QObject {
    Q_OBJECT

  private slots:
    void unusableFolderIsRefusedBeforeConnecting_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("file_made");
        QTest::newRow("file in its place") << "passes"
                                           << "passes";
        QTest::newRow("below a regular file") << "passes/2026"
                                              << "passes";
    }
    void unusableFolderIsRefusedBeforeConnecting() {
        QFETCH(QString, record);
        QFETCH(QString, file_made);
        TempFolder folder;
        WriteFile(folder / file_made.toStdString(), "not a folder");
        SendingServer server({Kiss({Beacon(1)})});
        Session session;
        LiveRunSetup setup;
        setup.sources = {TcpSource("127.0.0.1", server.port())};
        setup.capture_folder = folder / record.toStdString();
        LiveRun run(session, setup, {});
        QVERIFY(!run.Start());
        QVERIFY(!run.Running());
        QVERIFY2(run.StartError().find(setup.capture_folder) != std::string::npos,
                 run.StartError().c_str());
        for (const LinkStatus& link : run.Status().links) QCOMPARE(link.state, LinkState::Off);
        QVERIFY(session.workspace.InputPath.empty());
    }

    void captureIsClaimedBeforeConnectingAndNeverShared() {
        TempFolder folder;
        const auto start = std::chrono::system_clock::from_time_t(1'800'000'000);
        Session session;
        LiveRunSetup setup;
        setup.sources = {TcpSource("127.0.0.1", RefusedPort())};
        setup.capture_folder = folder / "new";
        setup.clock = [start] { return start; };  // both runs start in the same second
        LiveRun first(session, setup, {});
        LiveRun second(session, setup, {});
        QVERIFY(first.Start());
        QVERIFY(std::filesystem::is_regular_file(first.CapturePath()));
        QCOMPARE(session.workspace.InputPath, first.CapturePath());
        QVERIFY(second.Start());
        QVERIFY(std::filesystem::is_regular_file(second.CapturePath()));
        QVERIFY(first.CapturePath() != second.CapturePath());
        QCOMPARE(session.workspace.InputPath, second.CapturePath());
    }

    void framesWrittenWhileTheFolderIsGoneAreWrittenOnceItIsBack() {
        TempFolder folder;
        const std::vector<Bytes> beacons = {Beacon(1), Beacon(2)};
        SendingServer server({Kiss(beacons)});
        Session session;
        std::vector<std::string> failures;
        LiveRun::Callbacks callbacks;
        callbacks.write_failed = [&](const std::string& reason) { failures.push_back(reason); };
        LiveRunSetup setup;
        setup.sources = {TcpSource("127.0.0.1", server.port())};
        setup.capture_folder = folder / "passes";
        LiveRun run(session, setup, callbacks);
        QVERIFY(run.Start());
        std::filesystem::remove_all(setup.capture_folder);
        QTRY_COMPARE(run.Status().unwritten_frames, std::int64_t{4});
        QCOMPARE(session.store.RecordCount(), std::int64_t{2});  // decoded all the same
        QCOMPARE(failures.size(), std::size_t{1});
        QVERIFY(!run.Status().capture_error.empty());
        // No frame comes any more: the run's own retry writes them once the folder is back.
        std::filesystem::create_directories(setup.capture_folder);
        QTRY_COMPARE(run.Status().unwritten_frames, std::int64_t{0});
        QCOMPARE(run.Status().frames_written, std::int64_t{4});
        QVERIFY(run.Status().capture_error.empty());
        const std::vector<Bytes> frames = SplitKissFrames(ReadWholeFile(run.CapturePath()).bytes);
        QCOMPARE(frames.size(), std::size_t{4});
        QCOMPARE(frames[1], beacons[0]);
        QCOMPARE(frames[3], beacons[1]);
        QCOMPARE(failures.size(), std::size_t{1});
    }

    void heldDecodingWritesAtOnceAndDecodesAtTheRelease() {
        TempFolder folder;
        SendingServer server({Kiss({Beacon(1), Beacon(2), Beacon(3)})});
        Session session;
        std::vector<std::int64_t> announced;
        LiveRun::Callbacks callbacks;
        callbacks.beacon = [&](std::int64_t n) { announced.push_back(n); };
        LiveRunSetup setup;
        setup.sources = {TcpSource("127.0.0.1", server.port())};
        setup.capture_folder = folder.path().string();
        LiveRun run(session, setup, callbacks);
        run.SetDecodingHeld(true);
        QVERIFY(run.Start());
        QTRY_COMPARE(run.Status().frames_written, std::int64_t{6});
        QCOMPARE(session.store.RecordCount(), std::int64_t{0});
        run.SetDecodingHeld(false);
        QCOMPARE(session.store.RecordCount(), std::int64_t{3});
        QCOMPARE(announced, (std::vector<std::int64_t>{1, 2, 3}));
    }

    void bytesBeforeTheFirstFendOfEachConnectionAreDiscarded() {
        TempFolder folder;
        const Bytes whole = Kiss({Beacon(77)});
        Bytes stream(whole.begin() + 1, whole.end());  // joined in the middle of a beacon
        const Bytes rest = Kiss({Beacon(1)});
        stream.insert(stream.end(), rest.begin(), rest.end());
        SendingServer server({stream, stream, {}}, true);
        Session session;
        LiveRunSetup setup;
        setup.sources = {TcpSource("127.0.0.1", server.port())};
        setup.capture_folder = folder.path().string();
        LiveRun run(session, setup, {});
        QVERIFY(run.Start());
        QTRY_COMPARE(session.store.RecordCount(), std::int64_t{2});
        QCOMPARE(run.Status().counts.leading_bytes_discarded,
                 2 * static_cast<std::int64_t>(whole.size() - 2));
        QCOMPARE(run.Status().counts.received.beacons, std::int64_t{2});
    }

#ifdef OKRIS_HAVE_SERIALPORT
    void serialPortOpenStartsAFreshStream() {
        TempFolder folder;
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QCOMPARE(::grantpt(master), 0);
        QCOMPARE(::unlockpt(master), 0);
        LiveSource source;
        source.kind = LiveSource::Kind::Serial;
        source.device = ::ptsname(master);
        Session session;
        LiveRunSetup setup;
        setup.sources = {source};
        setup.capture_folder = folder.path().string();
        LiveRun run(session, setup, {});
        QVERIFY(run.Start());
        QTRY_COMPARE(run.Status().links.at(0).state, LinkState::Connected);
        const Bytes whole = Kiss({Beacon(77)});
        Bytes stream(whole.begin() + 1, whole.end());  // the TNC was mid-frame at the open
        const Bytes rest = Kiss({Beacon(1), Beacon(2)});
        stream.insert(stream.end(), rest.begin(), rest.end());
        QCOMPARE(::write(master, stream.data(), stream.size()),
                 static_cast<ssize_t>(stream.size()));
        QTRY_COMPARE(session.store.RecordCount(), std::int64_t{2});
        QCOMPARE(run.Status().counts.leading_bytes_discarded,
                 static_cast<std::int64_t>(whole.size() - 2));
        run.Stop();
        ::close(master);
    }
#endif
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestKissConnection connection;
    TestLiveRun run;
    return QTest::qExec(&connection, argc, argv) | QTest::qExec(&run, argc, argv);
}

#include "test_kiss_connection.moc"
