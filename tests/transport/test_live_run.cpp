// LiveRun against servers on 127.0.0.1 and a pseudo-terminal: the capture claimed before
// anything connects, frames kept while the capture cannot be written, decoding held, and the
// bytes before the first FEND of every connection and serial open.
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
#include "transport/live_run.h"
#include "transport_test_support.h"

using namespace okris;
using namespace okris::test_support;

// Each slot starts a LiveRun over loopback TCP, or over a pseudo-terminal, and checks the capture
// file, the session and the counters in Status().
class TestLiveRun : public QObject {
    Q_OBJECT

  private slots:
    // The record column is the capture folder relative to the temporary folder, and file_made is
    // the regular file placed there first: the folder itself in the first row, and its parent in
    // the second, so the folder can be neither used nor created.
    void unusableFolderIsRefusedBeforeConnecting_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("file_made");
        QTest::newRow("file in its place") << "passes"
                                           << "passes";
        QTest::newRow("below a regular file") << "passes/2026"
                                              << "passes";
    }
    // Start must fail without connecting: every link stays Off, the error names the folder, and
    // the session's InputPath stays empty because no capture was claimed.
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

    // The port refuses, so no link ever connects, yet Start must already have created the capture
    // file. The fixed clock makes both runs start in the same second, so the second run must still
    // pick a different file, and InputPath follows whichever run started last.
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

    // Each beacon is written as two frames, so two beacons leave four unwritten frames while the
    // folder is missing. Decoding goes on regardless, and write_failed fires only once even though
    // several writes fail.
    void framesWrittenWhileTheFolderIsGoneAreWrittenOnceItIsBack() {
        TempFolder folder;
        const std::vector<Bytes> beacons = {Beacon(1), Beacon(2)};
        SendingServer server({Kiss(beacons)});
        Session session;
        std::vector<std::string> failures;
        int caught_up = 0;
        LiveRun::Callbacks callbacks;
        callbacks.write_failed = [&](const std::string& reason) { failures.push_back(reason); };
        callbacks.caught_up = [&] { ++caught_up; };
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
        QCOMPARE(caught_up, 0);
        // No frame comes any more: the run's own retry writes them once the folder is back.
        std::filesystem::create_directories(setup.capture_folder);
        QTRY_COMPARE(run.Status().unwritten_frames, std::int64_t{0});
        QCOMPARE(caught_up, 1);
        QCOMPARE(run.Status().frames_written, std::int64_t{4});
        QVERIFY(run.Status().capture_error.empty());
        // The capture is read back, and the beacons sit at odd indices, each after the frame
        // written with it.
        const std::vector<Bytes> frames = SplitKissFrames(ReadWholeFile(run.CapturePath()).bytes);
        QCOMPARE(frames.size(), std::size_t{4});
        QCOMPARE(frames[1], beacons[0]);
        QCOMPARE(frames[3], beacons[1]);
        QCOMPARE(failures.size(), std::size_t{1});
    }

    // Each row gives how many beacons are sent, whether an oversize frame goes first, and whether
    // the capture file must survive the Stop.
    void captureWithoutAFrameIsRemovedAtTheStop_data() {
        QTest::addColumn<int>("beacons");
        QTest::addColumn<bool>("junk");  // a frame too long first, dropped unwritten
        QTest::addColumn<bool>("kept");
        QTest::newRow("nothing received") << 0 << false << false;
        QTest::newRow("only a frame too long") << 0 << true << false;
        QTest::newRow("a beacon") << 1 << false << true;
        QTest::newRow("a beacon after a frame too long") << 1 << true << true;
    }
    // The capture goes straight into the temporary folder, so FilesIn at the end also proves that
    // nothing else was left there.
    void captureWithoutAFrameIsRemovedAtTheStop() {
        QFETCH(int, beacons);
        QFETCH(bool, junk);
        QFETCH(bool, kept);
        TempFolder folder;
        std::vector<Bytes> frames;
        // One byte over kLiveMaxFrameLength is enough to be counted in oversize_dropped without
        // being written, so a capture holding only this frame still counts as empty.
        if (junk) frames.push_back(Bytes(kLiveMaxFrameLength + 1, 0x41));
        for (int k = 1; k <= beacons; ++k) frames.push_back(Beacon(k));
        SendingServer server({Kiss(frames)});
        Session session;
        LiveRunSetup setup;
        setup.sources = {TcpSource("127.0.0.1", server.port())};
        setup.capture_folder = folder.path().string();
        LiveRun run(session, setup, {});
        QVERIFY(run.Start());
        const std::string path = run.CapturePath();
        QTRY_COMPARE(run.Status().links.at(0).state, LinkState::Connected);
        QTRY_COMPARE(run.Status().counts.oversize_dropped, std::int64_t{junk ? 1 : 0});
        // Two written frames per beacon, so 0 for the rows with no beacon.
        QTRY_COMPARE(run.Status().frames_written, std::int64_t{2 * beacons});
        QVERIFY(std::filesystem::exists(path));

        run.Stop();

        // The file is kept only if at least one frame was written, and capture_removed must report
        // the opposite.
        QCOMPARE(std::filesystem::exists(path), kept);
        QCOMPARE(run.Status().capture_removed, !kept);
        QCOMPARE(FilesIn(folder.path()).size(), std::size_t{kept ? 1u : 0u});
    }

    // Hold is called before Start, so all six frames (two per beacon) reach the capture while the
    // store stays empty.
    void heldDecodingWritesAtOnceAndDecodesAtTheRelease() {
        TempFolder folder;
        SendingServer server({Kiss({Beacon(1), Beacon(2), Beacon(3)})});
        Session session;
        LiveDecoding decoding(session);
        std::vector<std::int64_t> announced;
        LiveRun::Callbacks callbacks;
        callbacks.beacon = [&](std::int64_t n) { announced.push_back(n); };
        LiveRunSetup setup;
        setup.sources = {TcpSource("127.0.0.1", server.port())};
        setup.capture_folder = folder.path().string();
        setup.decoding = &decoding;
        LiveRun run(session, setup, callbacks);
        decoding.Hold();
        QVERIFY(run.Start());
        QTRY_COMPARE(run.Status().frames_written, std::int64_t{6});
        QCOMPARE(session.store.RecordCount(), std::int64_t{0});
        // Release decodes synchronously: the records and the beacon callbacks, announced in order
        // 1, 2, 3, are all there by the next line without any QTRY.
        decoding.Release();
        QCOMPARE(session.store.RecordCount(), std::int64_t{3});
        QCOMPARE(announced, (std::vector<std::int64_t>{1, 2, 3}));
    }

    // Dropping the first byte of a framed beacon makes the stream start in the middle of a frame,
    // so everything up to its closing FEND must be discarded. For example, if whole is 20 bytes,
    // 18 of the 19 bytes sent come before that FEND, which gives whole.size() - 2 per connection.
    void bytesBeforeTheFirstFendOfEachConnectionAreDiscarded() {
        TempFolder folder;
        const Bytes whole = Kiss({Beacon(77)});
        Bytes stream(whole.begin() + 1, whole.end());  // joined in the middle of a beacon
        const Bytes rest = Kiss({Beacon(1)});
        stream.insert(stream.end(), rest.begin(), rest.end());
        // The server sends the stream on two connections and nothing on a third, so beacon 1 is
        // decoded twice and beacon 77 never is.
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
    // posix_openpt, grantpt and unlockpt make a pseudo-terminal whose slave path, from ptsname, is
    // opened as the serial device; bytes written to the master are what the run reads.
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
        // The same stream that starts mid-frame, now followed by two beacons, gives two records,
        // and the leading bytes are discarded once because the port is opened once.
        QCOMPARE(::write(master, stream.data(), stream.size()),
                 static_cast<ssize_t>(stream.size()));
        QTRY_COMPARE(session.store.RecordCount(), std::int64_t{2});
        QCOMPARE(run.Status().counts.leading_bytes_discarded,
                 static_cast<std::int64_t>(whole.size() - 2));
        // Stopping the run before closing the master means the serial link is shut down first.
        run.Stop();
        ::close(master);
    }
#endif
};

// Runs the slots under a QCoreApplication, which supplies the event loop the run's sockets, serial
// port and timers need.
QTEST_GUILESS_MAIN(TestLiveRun)
#include "test_live_run.moc"
