// okris-cli --satnogs-download against the scripted server on 127.0.0.1, with real OKRIS beacons
// as the served frames: the file it writes imports into the records served, a second run asks
// from the newest second and adds only what is new, and failures give exit 1 without the token.
#include <QProcess>
#include <QTest>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/capture_test_support.h"
#include "fake_http_server_process.h"
#include "readers/satnogs_csv.h"
#include "transport_test_support.h"

using namespace okris;
using namespace okris::test_support;

namespace {

// The path every test in this file appends to the fake server's base address, so the CLI's
// requests arrive at /api/telemetry/.
QString TelemetryUrl(const FakeHttpServer& server) {
    return server.Base() + "/api/telemetry/";
}

// OKRIS_BIN_DIR is joined to the name as a string literal, so the path is fixed at build time;
// initTestCase stops the run if no binary is there.
const QString kCli = OKRIS_BIN_DIR "/okris-cli";
// The server is scripted to accept only this token, and the tests check that stderr never contains
// it.
const QString kToken = "f00dfeed-secret-token";

// A frame the server serves: a real beacon received at 2024-05-01 `clock`.
struct Served {
    QString clock;  // "10:00:05"
    int marker;     // its "Cmd received" raw field, to tell records apart
};

std::vector<std::uint8_t> BeaconOf(const Served& s) {
    // Odd markers get one callsign and even ones the other, so neighbouring records differ in more
    // than the marker; 270 is passed through as given.
    return Beacon(s.marker, 270, s.marker % 2 ? "QT7KVB" : "QT7KVA");
}

// The line a SatNOGS web export holds for it.
QString ExportLine(const Served& s) {
    // The line is built from the full date and time plus the beacon bytes, so ExportText, Results
    // and the expected file all come from one place.
    return QString::fromStdString(
        SatnogsExportLine(("2024-05-01 " + s.clock).toStdString(), BeaconOf(s)));
}
// One export line per frame, each ending in a newline, in the order given; callers pass newest
// first because the CLI's file is compared against it in that order.
QString ExportText(const std::vector<Served>& newest_first) {
    QString text;
    for (const Served& s : newest_first) text += ExportLine(s) + "\n";
    return text;
}

// Each frame becomes a result object whose frame field is the export line from its 21st character
// on; its timestamp carries a .250 fraction, while the file is compared with ExportText, which
// knows only the whole-second clock.
QJsonArray Results(const std::vector<Served>& frames) {
    QJsonArray results;
    for (const Served& s : frames)
        results.append(QJsonObject{{"norad_cat_id", 43880},
                                   {"frame", ExportLine(s).mid(20)},
                                   {"timestamp", "2024-05-01T" + s.clock + ".250Z"},
                                   {"observer", "DL1ABC"}});
    return results;
}

// `frames` served newest first, `per_page` a page, as cursor pages or bare arrays with Link.
QJsonArray Pages(const std::vector<Served>& frames, bool cursor, std::size_t per_page = 3) {
    QJsonArray replies;
    // The `|| first == 0` lets an empty list still give one reply, a page without results; with 7
    // frames and per_page 3 the loop runs for first 0, 3 and 6, making pages of 3, 3 and 1.
    for (std::size_t first = 0; first < frames.size() || first == 0; first += per_page) {
        const std::vector<Served> page(
            frames.begin() + static_cast<long>(first),
            frames.begin() + static_cast<long>(std::min(first + per_page, frames.size())));
        // At first 6 with 7 frames, 6 + 3 >= 7, so only that page has no next.
        const bool last = first + per_page >= frames.size();
        // The cursor names the current page's own start, so the first page's next ends in
        // cursor=p0; the failure test strips that to make a next that is the first page again.
        const QString next = QString("{base}/api/telemetry/?satellite=43880&cursor=p%1").arg(first);
        if (cursor) {
            const QJsonObject body{{"next", last ? QJsonValue() : QJsonValue(next)},
                                   {"previous", QJsonValue()},
                                   {"results", Results(page)}};
            replies.append(
                QJsonObject{{"status", 200},
                            {"body", QString(QJsonDocument(body).toJson(QJsonDocument::Compact))}});
        } else {
            QJsonObject reply{
                {"status", 200},
                {"body", QString(QJsonDocument(Results(page)).toJson(QJsonDocument::Compact))}};
            // A bare array has nowhere to hold a next link, so every page but the last carries it
            // in a Link header; the last page gets no headers.
            if (!last) reply["headers"] = QJsonObject{{"Link", "<" + next + ">; rel=\"next\""}};
            replies.append(reply);
        }
        // An empty list has made its single empty page by here, so the loop ends.
        if (frames.empty()) break;
    }
    return replies;
}

// What the SatNOGS import makes of an export text: each record's reception time and marker.
QStringList ImportedRecords(const QString& text) {
    // Reads the text through the same SatNOGS reader an import uses, into a fresh session.
    Session session;
    ReadSummary summary;
    ReadSatnogsText(session, text.toStdString(), summary);
    QStringList records;
    // Records are numbered from 1 to RecordCount inclusive.
    for (std::int64_t n = 1; n <= session.store.RecordCount(); ++n)
        records << QString("%1 #%2")
                       .arg(QString::fromUtf8(
                           session.store.CaptureTime(n).data(),
                           static_cast<qsizetype>(session.store.CaptureTime(n).size())))
                       .arg(MarkerOf(session.store[n]));
    // Sorting both this list and RecordsOf's makes the comparison ignore record order; two frames
    // in one second still differ by their marker.
    records.sort();
    return records;
}
// The expected side in the same "date clock #marker" form, built straight from the served list, so
// a record lost, doubled or given the wrong time shows as a difference.
QStringList RecordsOf(const std::vector<Served>& frames) {
    QStringList records;
    for (const Served& s : frames)
        records << QString("2024-05-01 %1 #%2").arg(s.clock).arg(s.marker);
    records.sort();
    return records;
}

struct CliRun {
    // Stays -1 when the process timed out or did not exit normally, so a crash never passes as
    // exit 0, 1 or 2.
    int exit_code = -1;
    QString err;
};

// Each instance owns a TempFolder, so every test gets its own config, output and token files.
class DownloadFolder {
  public:
    QString Path(const QString& name) const {
        return QString::fromStdString(folder_ / name.toStdString());
    }
    // conf.ini pointing SATNOGS_URL at `url`.
    QString Config(const QString& url) const {
        // Rewritten on every call; the second-run test calls it twice, so the second server's
        // address replaces the first.
        WriteFile(folder_ / "conf.ini",
                  "STATION_CALLSIGN = DL1ABC\nSATNOGS_URL = " + url.toStdString() + "\n");
        return Path("conf.ini");
    }
    QString Read(const QString& name) const {
        return QString::fromStdString(ReadFile(folder_ / name.toStdString()));
    }
    // Used to check that a failed run left no output file behind.
    bool Exists(const QString& name) const { return QFile::exists(Path(name)); }

  private:
    TempFolder folder_;
};

// okris-cli with `args`; SATNOGS_DB_TOKEN set to `token` unless empty; the DB's pace off.
CliRun Cli(const QStringList& args, const QString& token = kToken) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed first so a token in the environment running the tests cannot reach rows that mean to
    // have none, such as the "no token" usage row.
    environment.remove("SATNOGS_DB_TOKEN");
    if (!token.isEmpty()) environment.insert("SATNOGS_DB_TOKEN", token);
    // Zero keeps the CLI from pausing between pages, which the tests would otherwise spend
    // waiting.
    environment.insert("OKRIS_SATNOGS_REQUEST_INTERVAL_MS", "0");
    process.setProcessEnvironment(environment);
    process.start(kCli, args);
    CliRun run;
    // Two minutes at most; on timeout the process is killed and reaped, and the run comes back
    // with exit_code -1 and no stderr, which fails every check on them.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.err = QString::fromUtf8(process.readAllStandardError());
    // A signal death gives CrashExit, where exitCode has no meaning, so exit_code is set only on a
    // normal exit.
    if (process.exitStatus() == QProcess::NormalExit) run.exit_code = process.exitCode();
    return run;
}

// Newest first, with markers 1 to 7 in that order and two frames sharing 10:00:08, so a downloader
// or importer that kept one record per second, or reordered within a second, would show it.
const std::vector<Served> kSeven = {{"10:00:09", 1}, {"10:00:08", 2}, {"10:00:08", 3},
                                    {"10:00:07", 4}, {"10:00:05", 5}, {"10:00:04", 6},
                                    {"10:00:01", 7}};

}  // namespace

// QTest data columns can hold std::vector<Served> only once the type is registered with Qt's
// metatype system.
Q_DECLARE_METATYPE(std::vector<Served>)

class TestSatnogsDownloadCli : public QObject {
    Q_OBJECT

  private slots:
    // Every test runs the built binary, so without it each would fail for a reason outside the
    // code under test.
    void initTestCase() { QVERIFY2(QFile::exists(kCli), "build okris-cli first"); }

    void fileImportsIntoTheRecordsServed_data() {
        QTest::addColumn<bool>("cursor");
        QTest::addColumn<int>("per_page");
        QTest::newRow("cursor pages") << true << 3;
        QTest::newRow("bare arrays with Link headers") << false << 3;
        QTest::newRow("one page") << true << 25;
    }
    void fileImportsIntoTheRecordsServed() {
        QFETCH(bool, cursor);
        QFETCH(int, per_page);
        // The server accepts only kToken, so success also shows that the CLI sent the
        // environment's token.
        FakeHttpServer server({{"GET", Pages(kSeven, cursor, static_cast<std::size_t>(per_page))},
                               {"token", kToken}});
        QVERIFY(server.Start());
        DownloadFolder folder;
        const CliRun run = Cli({"--satnogs-download", "43880", "--out", folder.Path("okris-b.csv"),
                                "--config", folder.Config(TelemetryUrl(server))});
        QVERIFY2(run.exit_code == 0, qPrintable(run.err));
        // The page count is 7 divided by per_page, rounded up: 3 pages of 3, 3 and 1 frames for
        // per_page 3, and 1 page of 7 for 25; the last page's count is 7 less the full pages
        // before it.
        const int pages = (7 + per_page - 1) / per_page;
        QVERIFY2(run.err.contains(
                     QString("page %1: %2 frames").arg(pages).arg(7 - (pages - 1) * per_page)),
                 qPrintable(run.err));
        // stderr is checked for the token even on success, since progress lines go there too.
        QVERIFY2(!run.err.contains(kToken), qPrintable(run.err));
        QCOMPARE(static_cast<int>(server.Requests().size()), pages);
        // With no file at the --out path beforehand, the first request carries no start=.
        QCOMPARE(server.Requests().front().query, "satellite=43880");

        // The web export's form and order, and what its import makes of it.
        const QString written = folder.Read("okris-b.csv");
        // The file must equal the web export of the same frames exactly: the same line form,
        // newest first, one newline after each line.
        QCOMPARE(written, ExportText(kSeven));
        QCOMPARE(ImportedRecords(written), RecordsOf(kSeven));
    }

    void secondRunAddsOnlyWhatIsNew_data() {
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::vector<Served>>("served");
        QTest::addColumn<std::vector<Served>>("file");  // after the second run, newest first
        // a, b and c match the first run's three frames, markers included, so the second run must
        // see them as already there.
        const Served a{"10:00:05", 1}, b{"10:00:04", 2}, c{"10:00:03", 3};
        // later comes after everything in the file, same_second shares a's second with a new
        // marker, and in_b shares b's second.
        const Served later{"10:00:07", 11}, same_second{"10:00:05", 12}, in_b{"10:00:04", 13};
        // The first run writes a, b, c.
        QTest::newRow("a later frame and a new one in the newest second")
            << ""
            << "satellite=43880&start=2024-05-01T10:00:05Z"
            << std::vector<Served>{later, a, same_second}
            << std::vector<Served>{later, a, same_second, b, c};
        // a comes again in the newest second; the file must stay a, b, c, and the count reads 0
        // new, 3 in all.
        QTest::newRow("nothing new") << ""
                                     << "satellite=43880&start=2024-05-01T10:00:05Z"
                                     << std::vector<Served>{a} << std::vector<Served>{a, b, c};
        // An explicit --since replaces the file's newest second in start=, here one second
        // earlier, so in_b in b's second is added while a and b stay single.
        QTest::newRow("--since before the newest frame")
            << "2024-05-01T10:00:04"
            << "satellite=43880&start=2024-05-01T10:00:04Z" << std::vector<Served>{a, b, in_b}
            << std::vector<Served>{a, b, in_b, c};
        // A bare date gives start= at that day's midnight, in the same Z form.
        QTest::newRow("--since as a date")
            << "2024-05-01"
            << "satellite=43880&start=2024-05-01T00:00:00Z" << std::vector<Served>{later, a, b, c}
            << std::vector<Served>{later, a, b, c};
    }
    void secondRunAddsOnlyWhatIsNew() {
        QFETCH(QString, since);
        QFETCH(QString, query);
        QFETCH(std::vector<Served>, served);
        QFETCH(std::vector<Served>, file);
        DownloadFolder folder;
        // The first run's frames; the newest, 10:00:05, becomes the second run's start= unless
        // --since is given.
        const std::vector<Served> first = {{"10:00:05", 1}, {"10:00:04", 2}, {"10:00:03", 3}};
        {
            FakeHttpServer server({{"GET", Pages(first, true)}, {"token", kToken}});
            QVERIFY(server.Start());
            const CliRun run = Cli({"--satnogs-download", "43880", "--out", folder.Path("a.csv"),
                                    "--config", folder.Config(TelemetryUrl(server))});
            QVERIFY2(run.exit_code == 0, qPrintable(run.err));
            QCOMPARE(folder.Read("a.csv"), ExportText(first));
        }
        // Two frames a page, so even three served frames take two pages and the merge has to work
        // across them.
        FakeHttpServer server({{"GET", Pages(served, true, 2)}, {"token", kToken}});
        QVERIFY(server.Start());
        // The same --out file as the first run, so the CLI reads what is already there before it
        // downloads.
        QStringList args = {"--satnogs-download", "43880",    "--out",
                            folder.Path("a.csv"), "--config", folder.Config(TelemetryUrl(server))};
        if (!since.isEmpty()) args << "--since" << since;
        const CliRun run = Cli(args);
        QVERIFY2(run.exit_code == 0, qPrintable(run.err));
        QCOMPARE(server.Requests().front().query, query);
        QCOMPARE(folder.Read("a.csv"), ExportText(file));
        QCOMPARE(ImportedRecords(folder.Read("a.csv")), RecordsOf(file));
        // New is the file's frames less the first run's three: for the first row 5 - 3 = 2, giving
        // "2 new, 5 in all".
        QVERIFY2(run.err.contains(
                     QString("%1 new, %2 in all").arg(file.size() - first.size()).arg(file.size())),
                 qPrintable(run.err));
    }

    void tokenSources_data() {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("token_file");  // empty: no --token-file
        // Environment token only; an empty token_file means no --token-file argument.
        QTest::newRow("environment") << kToken << "";
        QTest::newRow("--token-file") << "" << kToken + "\n";
        // The file's token has spaces before it and CRLF after, and the environment holds a wrong
        // one; the server accepts only kToken, so success shows the file wins and its padding is
        // not sent.
        QTest::newRow("--token-file wins over the environment") << "wrong-token"
                                                                << "  " + kToken + "\r\n";
    }
    void tokenSources() {
        QFETCH(QString, environment);
        QFETCH(QString, token_file);
        FakeHttpServer server({{"GET", Pages(kSeven, true)}, {"token", kToken}});
        QVERIFY(server.Start());
        DownloadFolder folder;
        QStringList args = {"--satnogs-download", "43880",    "--out",
                            folder.Path("a.csv"), "--config", folder.Config(TelemetryUrl(server))};
        if (!token_file.isEmpty()) {
            WriteFile(folder.Path("token").toStdString(), token_file.toStdString());
            args << "--token-file" << folder.Path("token");
        }
        // An empty environment string makes Cli leave SATNOGS_DB_TOKEN unset.
        const CliRun run = Cli(args, environment);
        QVERIFY2(run.exit_code == 0, qPrintable(run.err));
        // Every request, not only the first, must carry the header in the "Token <token>" form.
        for (const FakeHttpServer::Request& request : server.Requests())
            QCOMPARE(request.Header("Authorization"), "Token " + kToken);
        QCOMPARE(folder.Read("a.csv"), ExportText(kSeven));
    }

    void failuresExitOneKeepingWhatCame_data() {
        QTest::addColumn<QJsonArray>("replies");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("kept");  // frames in the file; -1: no file
        // Seven frames as cursor pages of 3; the rows below take the first page from it and script
        // what follows.
        const QJsonArray pages = Pages(kSeven, true);
        // The CLI sends this wrong token while the server expects kToken, so the first request is
        // refused and no file is written.
        QTest::newRow("token refused") << pages << "wrong-secret-token"
                                       << "a.csv"
                                       << "refused the token (HTTP 401)" << 1 << -1;
        // Page 1 arrives with 3 frames and page 2 is then refused; those 3 frames stay in the
        // file.
        QTest::newRow("token refused on page 2")
            << QJsonArray{pages[0], QJsonObject{{"status", 403}}} << kToken << "a.csv"
            << "refused the token (HTTP 403)" << 2 << 3;
        // 7 requests: page 1, then six tries at page 2, all answered 503, before the CLI gives up
        // with page 1's 3 frames kept.
        QTest::newRow("server failing after its retries")
            << QJsonArray{pages[0], QJsonObject{{"status", 503}, {"repeat", 6}}} << kToken
            << "a.csv"
            << "HTTP 503" << 7 << 3;
        // The first page's next with &cursor=p0 removed is the first page's own URL, so the CLI
        // must stop before asking for it again: one request, with page 1's 3 frames kept.
        QJsonObject loop = pages[0].toObject();
        loop["body"] = loop["body"].toString().replace("&cursor=p0", "");
        QTest::newRow("a next page that is the first again")
            << QJsonArray{loop, loop} << kToken << "a.csv"
            << "page 1 again" << 1 << 3;
        // A plain file named not-a-folder sits where the output's folder should be; the run fails
        // before any request and leaves no output.
        QTest::newRow("FILE in a folder that is a file") << pages << kToken << "not-a-folder/a.csv"
                                                         << "cannot write" << 0 << -1;
    }
    void failuresExitOneKeepingWhatCame() {
        QFETCH(QJsonArray, replies);
        QFETCH(QString, token);
        QFETCH(QString, out);
        QFETCH(QString, message);
        QFETCH(int, requests);
        QFETCH(int, kept);
        FakeHttpServer server({{"GET", replies}, {"token", kToken}});
        QVERIFY(server.Start());
        DownloadFolder folder;
        // Written for every row, though only the last row's out path goes through it.
        WriteFile(folder.Path("not-a-folder").toStdString(), "a file");
        const CliRun run = Cli({"--satnogs-download", "43880", "--out", folder.Path(out),
                                "--config", folder.Config(TelemetryUrl(server))},
                               token);
        QCOMPARE(run.exit_code, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Checked against the token this row sends, which in the first row is the wrong one.
        QVERIFY2(!run.err.contains(token), qPrintable(run.err));
        QCOMPARE(static_cast<int>(server.Requests().size()), requests);
        if (kept < 0) {
            QVERIFY(!folder.Exists(out));
        } else {
            // The first kept frames of kSeven, newest first, are what the server sent before the
            // failure.
            const std::vector<Served> came(kSeven.begin(), kSeven.begin() + kept);
            QCOMPARE(folder.Read(out), ExportText(came));
        }
    }

    void interruptKeepsWhatCame_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int{SIGINT};
        QTest::newRow("SIGTERM") << int{SIGTERM};
    }
    void interruptKeepsWhatCame() {
        QFETCH(int, signal);
        QJsonArray replies = Pages(kSeven, true);
        // Page 2 is held back 60 seconds, so once two requests are logged the CLI is waiting on
        // page 2 when the signal comes.
        QJsonObject slow = replies[1].toObject();
        slow["delay"] = 60;  // the second page does not come before the signal
        replies[1] = slow;
        FakeHttpServer server({{"GET", replies}, {"token", kToken}});
        QVERIFY(server.Start());
        DownloadFolder folder;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The environment is set here rather than through Cli, because this test needs its own
        // QProcess to send the signal to.
        environment.insert("SATNOGS_DB_TOKEN", kToken);
        environment.insert("OKRIS_SATNOGS_REQUEST_INTERVAL_MS", "0");
        process.setProcessEnvironment(environment);
        process.start(kCli, {"--satnogs-download", "43880", "--out", folder.Path("a.csv"),
                             "--config", folder.Config(TelemetryUrl(server))});
        QVERIFY(process.waitForStarted());
        // Two logged requests mean page 1 came back and page 2 is out; this waits 30 seconds at
        // most.
        QTRY_VERIFY_WITH_TIMEOUT(server.Requests().size() == 2, 30000);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // A normal exit with code 1 shows the CLI caught the signal and ended on its own rather
        // than being killed by it.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.contains("page 1: 3 frames") && err.contains("stopping"), qPrintable(err));
        const std::vector<Served> came(kSeven.begin(), kSeven.begin() + 3);
        // Page 1's three frames were written before the CLI stopped.
        QCOMPARE(folder.Read("a.csv"), ExportText(came));
    }

    void unreachableServerExitsOne() {
        DownloadFolder folder;
        // The URL points at the port RefusedPort() gives, with no server started.
        const QString url = QString("http://127.0.0.1:%1/api/telemetry/").arg(RefusedPort());
        const CliRun run = Cli({"--satnogs-download", "43880", "--out", folder.Path("a.csv"),
                                "--config", folder.Config(url)});
        QCOMPARE(run.exit_code, 1);
        // The error tells the retries that were spent, and no output file is created.
        QVERIFY2(run.err.contains("after 5 retries"), qPrintable(run.err));
        QVERIFY(!folder.Exists("a.csv"));
    }

    void wrongUsageExitsTwo_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("message");
        // No token in the environment and none by file; the message names the variable to set.
        QTest::newRow("no token") << QStringList{"--satnogs-download", "43880", "--out", "a.csv"}
                                  << ""
                                  << "SATNOGS_DB_TOKEN";
        QTest::newRow("a NORAD number that is none")
            << QStringList{"--satnogs-download", "43880x", "--out", "a.csv"} << kToken << "NORAD";
        QTest::newRow("no --out") << QStringList{"--satnogs-download", "43880"} << kToken
                                  << "--out";
        QTest::newRow("a --since of another form")
            << QStringList{"--satnogs-download", "43880", "--out", "a.csv", "--since", "01.05.2024"}
            << kToken << "--since";
        // A token given on the command line is rejected, with the message naming the option.
        QTest::newRow("a token on the command line")
            << QStringList{"--satnogs-download", "43880", "--out", "a.csv", "--token", "abc"}
            << kToken << "--token";
        // A file to decode alongside --satnogs-download is a usage error, and the message names
        // that file.
        QTest::newRow("files to decode as well")
            << QStringList{"--satnogs-download", "43880", "--out", "a.csv", "pass.kss"} << kToken
            << "pass.kss";
    }
    void wrongUsageExitsTwo() {
        QFETCH(QStringList, args);
        QFETCH(QString, token);
        QFETCH(QString, message);
        // No server is started for these rows; the CLI must reject each one with exit code 2.
        const CliRun run = Cli(args, token);
        QCOMPARE(run.exit_code, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestSatnogsDownloadCli)
#include "test_satnogs_download_cli.moc"
