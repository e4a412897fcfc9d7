// KissConnection against servers on 127.0.0.1 in the test's own event loop: the socket options
// of every connection, retry delays, host lookups that a stop never waits for, and the end of the
// stream at every loss.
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
#include "transport_test_support.h"

using namespace okris;
using namespace okris::test_support;

// Each slot drives a real KissConnection over loopback TCP inside the test's own event loop, so
// the QTRY_ macros are what let connects, closes and retries actually happen between checks.
class TestKissConnection : public QObject {
    Q_OBJECT

  private slots:
    // Each row is a getsockopt level and option, with the value the connected socket must report;
    // the three TCP timing values are in seconds, as the row names show.
    void keepAliveIsOnForEveryConnection_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("expected");
        QTest::newRow("keepalive") << int{SOL_SOCKET} << int{SO_KEEPALIVE} << 1;
        QTest::newRow("first probe after 60 s idle") << int{IPPROTO_TCP} << int{TCP_KEEPIDLE} << 60;
        QTest::newRow("probes 10 s apart") << int{IPPROTO_TCP} << int{TCP_KEEPINTVL} << 10;
        QTest::newRow("lost after 6 probes") << int{IPPROTO_TCP} << int{TCP_KEEPCNT} << 6;
    }
    // The option is read on the first socket, then the server drops the client and the connection
    // must pass through Retrying back to Connected; a count of two server connections proves that
    // the second read is on a new socket.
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

    // The clock lambda captures now by reference, so moving now changes the connection's view of
    // time without sleeping; RefusedPort makes every attempt fail, which puts the link into
    // Retrying.
    void retryCountdownFollowsTheInjectedClock() {
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        KissConnection connection(TcpSource("127.0.0.1", RefusedPort()), {}, [&] { return now; });
        connection.Start();
        QTRY_COMPARE(connection.State(), LinkState::Retrying);
        // The first delay reads as 1 s; after 999 ms, 1 ms is left and still reads 1, so the
        // countdown rounds up; at exactly 1000 ms it reaches 0.
        QCOMPARE(connection.RetryInSeconds(), 1);
        now += std::chrono::milliseconds(999);
        QCOMPARE(connection.Status().retry_in_seconds, 1);
        now += std::chrono::milliseconds(1);
        QCOMPARE(connection.Status().retry_in_seconds, 0);
        // Stop must also drop the pending retry, not just change the state.
        connection.Stop();
        QVERIFY(!connection.Pending());
        QCOMPARE(connection.State(), LinkState::Off);
    }

    // A resolver that does not answer must not hold up a stop or the end of the program: the
    // lookup here blocks until the test lets it go, after the connection is gone.
    void stopAndDestructionDoNotWaitForAHostLookup() {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // Start returns Connecting while the lookup is still blocked, so the lookup runs on
        // another thread; the flag is atomic for that reason.
        std::atomic<bool> gave_up{false};
        auto lookup = [released, &gave_up](const std::string&, std::string& error) {
            // A hang guard only: a stop that waited for the lookup would end up here.
            if (released.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
                gave_up = true;
            // This lookup always fails, so even a released lookup never leads to a connect
            // attempt.
            error = "no answer";
            return std::vector<std::string>{};
        };
        auto connection = std::make_unique<KissConnection>(
            TcpSource("kiss.example", 8001), KissConnection::Callbacks{}, SteadyClock{}, lookup);
        connection->Start();
        QCOMPARE(connection->State(), LinkState::Connecting);
        QVERIFY(connection->Pending());
        // Stop is called while the lookup is blocked and must return at once with nothing pending.
        connection->Stop();
        QVERIFY(!connection->Pending());
        QCOMPARE(connection->State(), LinkState::Off);
        connection->Start();  // a second lookup, still blocked when the connection goes
        // Destroying the connection while the second lookup is blocked must not wait for it
        // either.
        connection.reset();
        release.set_value();
        // If Stop or the destructor had waited for a lookup, the promise would not be set until
        // the 20 s guard ran out, and gave_up would be true.
        QVERIFY(!gave_up);
        // Lets any event queued by the now released lookups run while the connection no longer
        // exists.
        QCoreApplication::processEvents();
    }

    // Each row gives what the lookup returns and the state the link must reach; an empty list must
    // end in Retrying rather than a connect attempt.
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
        // The lookup sets an error whenever it is asked for a host other than the configured one,
        // and in every case returns the addresses from the row.
        KissConnection connection(TcpSource("kiss.example", server.port()), {}, {},
                                  [found](const std::string& host, std::string& error) {
                                      if (host != "kiss.example") error = "asked for " + host;
                                      // This text is what Reason() must report for the not-found
                                      // row.
                                      if (found.empty()) error = "Host not found";
                                      return found;
                                  });
        connection.Start();
        QTRY_COMPARE(connection.State(), state);
        if (state == LinkState::Retrying)
            QCOMPARE(connection.Reason(), std::string("Host not found"));
    }

    // Counts stream_ended calls across repeated connections, and the count must equal the number
    // of connections the server accepted, which means exactly one end per lost connection.
    void everyLossEndsTheStream() {
        SendingServer server({{0xC0, 0x00, 0xC0}}, true);
        int ended = 0;
        KissConnection::Callbacks callbacks;
        callbacks.stream_ended = [&] { ++ended; };
        KissConnection connection(TcpSource("127.0.0.1", server.port()), callbacks);
        connection.Start();
        // Waiting for at least two connections and a Retrying state means every accepted
        // connection has been lost by the time of the comparison.
        QTRY_VERIFY(server.connections() >= 2 && connection.State() == LinkState::Retrying);
        QCOMPARE(ended, static_cast<int>(server.connections()));
    }
};

// Runs the slots under a QCoreApplication, which supplies the event loop the sockets and timers
// need.
QTEST_GUILESS_MAIN(TestKissConnection)
#include "test_kiss_connection.moc"
