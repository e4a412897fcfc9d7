// SatNOGS DB downloads against the scripted server on 127.0.0.1: pages followed both ways, the
// pace, 429 and transient failures, a refused token, since=, Cancel; and the page parsing alone.
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

#include "fake_http_server_process.h"
#include "transport/satnogs_downloader.h"

using namespace okris;
using namespace okris::test_support;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

QString TelemetryUrl(const FakeHttpServer& server) {
    return server.Base() + "/api/telemetry/";
}

constexpr int kNorad = 43880;
// The token the scripted server accepts; the refusal tests check that no error text repeats it.
const QString kToken = "0123456789abcdef-secret";

// Seconds since the Unix epoch for a UTC calendar time, from std::chrono's calendar types;
// Epoch(2024, 5, 1, 10, 0, 5) is the date's day count times 86400 plus 36005.
std::int64_t Epoch(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    using namespace std::chrono;
    return (sys_days(year{y} / month{m} / day{d}) + hours(hh) + minutes(mm) + seconds(ss))
        .time_since_epoch()
        .count();
}

// "epoch seconds|HEX": what a downloaded frame holds.
QStringList FrameTexts(const std::vector<DownloadedFrame>& frames) {
    QStringList texts;
    // Each frame as its time count and hex joined by "|", so whole lists compare in order and a
    // difference shows both parts.
    for (const DownloadedFrame& f : frames)
        texts << QString("%1|%2").arg(f.time.time_since_epoch().count()).arg(f.hex.c_str());
    return texts;
}

// "10:00:05" on 2024-05-01 as the DB writes it, and as a frame text with its hex.
QString DbTime(const QString& clock) {
    // The DB form carries a .123 fraction; FrameText leaves it out, so the tests expect frame
    // times cut to the whole second.
    return "2024-05-01T" + clock + ".123Z";
}
QString HexFor(const QString& clock) {
    // The clock's digits after a fixed prefix, for example "10:00:05" gives "A0B1100005", so every
    // frame in a test has its own hex.
    return "A0B1" + QString(clock).remove(':');
}
// The expected text for a clock: the epoch second of that time on 2024-05-01, then the hex HexFor
// gives it.
QString FrameText(const QString& clock) {
    const QStringList p = clock.split(':');
    return QString("%1|%2")
        .arg(Epoch(2024, 5, 1, p[0].toInt(), p[1].toInt(), p[2].toInt()))
        .arg(HexFor(clock));
}

QJsonArray Results(const QStringList& clocks) {
    QJsonArray results;
    // sat_id and observer are extra fields beside frame and timestamp, which the downloader has to
    // pass over.
    for (const QString& clock : clocks)
        results.append(QJsonObject{{"sat_id", "XYZ"},
                                   {"norad_cat_id", kNorad},
                                   {"frame", HexFor(clock)},
                                   {"timestamp", DbTime(clock)},
                                   {"observer", "DL1ABC-JO62"}});
    return results;
}

QString Json(const QJsonValue& value) {
    // Each case is built separately because QJsonDocument takes an array or an object but not a
    // bare QJsonValue.
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Page `k` of `count` in the given style; its next page is /api/telemetry/?...page=k+1.
QJsonObject PageReply(const QString& style, const QStringList& clocks, int k, int count) {
    // Page k's next asks for cursor c(k+1), so the tests expect request k to carry cursor=c k.
    const QString next_query = QString("satellite=%1&cursor=c%2").arg(kNorad).arg(k + 1);
    const bool last = k + 1 == count;
    // In link style the body is a bare array, and later pages are found only through the Link
    // header.
    if (style == "link") {
        QJsonObject headers{{"Content-Type", "application/json"}};
        // A prev link is always there; for a page with a next, next goes first and prev after it,
        // so the downloader has to pick rel="next" out of several.
        QString link = QString("<{base}/api/telemetry/?satellite=%1&page=%2>; rel=\"prev\"")
                           .arg(kNorad)
                           .arg(k);
        if (!last) link = "<{base}/api/telemetry/?" + next_query + ">; rel=\"next\", " + link;
        headers["Link"] = link;
        return {{"status", 200}, {"body", Json(Results(clocks))}, {"headers", headers}};
    }
    QJsonValue next = QJsonValue::Null;
    // The relative style drops the {base} prefix and keeps the path from /api/telemetry/ on, so
    // the downloader must resolve it against the page it fetched.
    if (!last)
        next = (style == "cursor, relative next" ? "" : "{base}") + QString("/api/telemetry/?") +
               next_query;
    const QJsonObject body{
        {"next", next}, {"previous", QJsonValue::Null}, {"results", Results(clocks)}};
    return {{"status", 200}, {"body", Json(body)}};
}

// Served pages as "10:00:05,10:00:04" strings (an empty string: a page without results).
QJsonArray Pages(const QString& style, const QStringList& pages) {
    QJsonArray replies;
    for (int k = 0; k < pages.size(); ++k)
        replies.append(PageReply(style, pages[k].isEmpty() ? QStringList() : pages[k].split(','), k,
                                 static_cast<int>(pages.size())));
    return replies;
}

// The waits asked for, in milliseconds: "10000,20000".
QString WaitsText(const std::vector<milliseconds>& waits) {
    // Waits as milliseconds joined by commas, so QCOMPARE shows the whole sequence when it
    // differs.
    QStringList texts;
    for (milliseconds wait : waits) texts << QString::number(wait.count());
    return texts.join(',');
}

struct Run {
    bool finished = false;
    // Counted so a test can check that the finished callback fires only once, even with a Cancel
    // after the end.
    int finished_calls = 0;
    SatnogsDownloadResult result;
    // Each wait the downloader asked setup.wait for, in order, when Download records them.
    std::vector<milliseconds> waits;
    std::vector<std::pair<std::int64_t, int>> progress;
    QStringList waiting;  // "wait ms: why" of the waits for a 429 or a failure
};

// Runs a download to its end; waits are recorded and not spent unless `spend_waits`.
void Download(SatnogsDownloadSetup setup, Run& run, bool spend_waits = false) {
    // The replacement records the wanted wait and returns 0 ms at once, so tests with 10-second
    // paces and one-minute 429 waits still run fast.
    if (!spend_waits)
        setup.wait = [&run](milliseconds wanted) {
            run.waits.push_back(wanted);
            return 0ms;
        };
    // The callbacks are progress, called with the frames and pages so far, and then finished,
    // called with the result.
    SatnogsDownloader downloader(std::move(setup), {[&run](std::int64_t frames, int pages) {
                                                        run.progress.push_back({frames, pages});
                                                    },
                                                    [&run](const SatnogsDownloadResult& result) {
                                                        run.result = result;
                                                        run.finished = true;
                                                        ++run.finished_calls;
                                                    }});
    downloader.SetWaitingCallback([&run](milliseconds wait, const std::string& why) {
        run.waiting << QString("%1: %2").arg(wait.count()).arg(why.c_str());
    });
    downloader.Start();
    // Spins the event loop until finished, for 60 seconds at most; the downloader does its work
    // only while the loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(run.finished, 60000);
}

SatnogsDownloadSetup SetupFor(const FakeHttpServer& server) {
    SatnogsDownloadSetup setup;
    setup.base_url = TelemetryUrl(server).toStdString();
    setup.norad = kNorad;
    setup.token = kToken.toStdString();
    // With recorded waits, this pace shows as 10000 in run.waits.
    setup.request_interval = 10s;
    return setup;
}

}  // namespace

class TestSatnogsDownloader : public QObject {
    Q_OBJECT

  private slots:
    void pagesAreFollowedToTheEnd_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QStringList>("pages");
        // Three pages of 3, 3 and 1 frames, newest first.
        const QStringList three = {"10:00:09,10:00:08,10:00:07", "10:00:06,10:00:05,10:00:04",
                                   "10:00:03"};
        QTest::newRow("cursor pages") << "cursor" << three;
        QTest::newRow("cursor pages, relative next") << "cursor, relative next" << three;
        QTest::newRow("bare arrays with Link headers") << "link" << three;
        QTest::newRow("one cursor page") << "cursor" << QStringList{"10:00:02,10:00:01"};
        QTest::newRow("one bare array") << "link" << QStringList{"10:00:02,10:00:01"};
        // One page with no results: a complete download with no frames after one request.
        QTest::newRow("nothing there") << "cursor" << QStringList{""};
        // An empty page in the middle must not be taken for the end; the third page is still asked
        // for.
        QTest::newRow("an empty page between")
            << "cursor" << QStringList{"10:00:09", "", "10:00:03"};
    }
    void pagesAreFollowedToTheEnd() {
        QFETCH(QString, style);
        QFETCH(QStringList, pages);
        FakeHttpServer server({{"GET", Pages(style, pages)}, {"token", kToken}});
        QVERIFY(server.Start());
        Run run;
        Download(SetupFor(server), run);

        // The error text is shown if the download did not complete.
        QVERIFY2(run.result.complete, run.result.error.c_str());
        QCOMPARE(run.finished_calls, 1);
        QStringList served;
        for (const QString& page : pages)
            for (const QString& clock : page.split(',', Qt::SkipEmptyParts))
                served << FrameText(clock);
        QCOMPARE(FrameTexts(run.result.frames), served);
        // Every served result is usable, so none may be counted as skipped.
        QCOMPARE(run.result.skipped, std::int64_t{0});

        const std::vector<FakeHttpServer::Request> requests = server.Requests();
        QCOMPARE(requests.size(), static_cast<std::size_t>(pages.size()));
        for (std::size_t k = 0; k < requests.size(); ++k) {
            QCOMPARE(requests[k].method, "GET");
            QCOMPARE(requests[k].path, "/api/telemetry/");
            // The first request has only satellite=, and request k after it carries cursor=c k, as
            // page k-1's next gave; in the relative and link styles this shows the next was
            // resolved to the same URL.
            QCOMPARE(requests[k].query,
                     k == 0 ? QString("satellite=%1").arg(kNorad)
                            : QString("satellite=%1&cursor=c%2").arg(kNorad).arg(k));
            QCOMPARE(requests[k].Header("Authorization"), "Token " + kToken);
        }
        // One request interval before every page after the first.
        QCOMPARE(WaitsText(run.waits),
                 WaitsText(std::vector<milliseconds>(requests.size() - 1, 10s)));
        QCOMPARE(run.waiting, QStringList());  // the pace is no news
        // One progress call per page, the last one with the totals, such as (7, 3) for three pages
        // or (2, 3) with an empty page between.
        QCOMPARE(run.progress.size(), static_cast<std::size_t>(pages.size()));
        QCOMPARE(run.progress.back(), std::make_pair(static_cast<std::int64_t>(served.size()),
                                                     static_cast<int>(pages.size())));
    }

    void waitsAndRetries_data() {
        QTest::addColumn<QJsonArray>("replies");
        QTest::addColumn<int>("retries");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("waits");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("pace_ms");
        // A one-frame last page, served after whatever failures each row scripts.
        const QJsonObject page = PageReply("cursor", {"10:00:01"}, 0, 1);
        // Adds a status to the reply fields given, such as headers, repeat or close.
        const auto status = [](int code, QJsonObject more = {}) {
            more["status"] = code;
            return more;
        };
        // The pace is 0 here, so the wait is the Retry-After's 1 second alone.
        QTest::newRow("429 with Retry-After 1, then the page")
            << QJsonArray{status(429, {{"headers", QJsonObject{{"Retry-After", "1"}}}}), page} << 5
            << true << "1000"
            << "" << 0;
        // The wait is the larger of Retry-After and the pace: 1000 against 10000 gives 10000.
        QTest::newRow("429 with a Retry-After shorter than the pace waits the pace")
            << QJsonArray{status(429, {{"headers", QJsonObject{{"Retry-After", "1"}}}}), page} << 5
            << true << "10000"
            << "" << 10000;
        QTest::newRow("429 with a Retry-After longer than the pace")
            << QJsonArray{status(429, {{"headers", QJsonObject{{"Retry-After", "30"}}}}), page} << 5
            << true << "30000"
            << "" << 10000;
        QTest::newRow("429 without Retry-After waits a minute")
            << QJsonArray{status(429), page} << 5 << true << "60000"
            << "" << 10000;
        // Only one retry is allowed, yet three 429s in a row are waited out and the page still
        // comes, so 429s are counted apart from failures.
        QTest::newRow("429s do not use up the retries of failures")
            << QJsonArray{status(429,
                                 {{"repeat", 3}, {"headers", QJsonObject{{"Retry-After", "20"}}}}),
                          page}
            << 1 << true << "20000,20000,20000"
            << "" << 10000;
        QTest::newRow("503 then the page") << QJsonArray{status(503), page} << 5 << true << "10000"
                                           << "" << 10000;
        // The first failure waits one pace and each later one doubles it: 10000, 20000, 40000.
        QTest::newRow("failures wait longer each time")
            << QJsonArray{status(500), status(502), status(504), page} << 5 << true
            << "10000,20000,40000"
            << "" << 10000;
        // A reply cut off midway counts as a transient failure and is retried.
        QTest::newRow("connection closed mid-reply, then the page")
            << QJsonArray{status(200, {{"close", true}}), page} << 5 << true << "10000"
            << "" << 10000;
        // With two retries, waits of 10000 and 20000 come first, then the third 500 ends the
        // download with the error after three requests.
        QTest::newRow("failures beyond the retries")
            << QJsonArray{status(500, {{"repeat", 3}}), page} << 2 << false << "10000,20000"
            << "HTTP 500" << 10000;
        // A 404 is not retried; its body follows the status in the error.
        QTest::newRow("404 ends it at once")
            << QJsonArray{status(404, {{"body", "Not found."}}), page} << 5 << false << ""
            << "HTTP 404: Not found." << 10000;
        QTest::newRow("a reply that is no JSON ends it")
            << QJsonArray{status(200, {{"body", "<html>maintenance</html>"}}), page} << 5 << false
            << ""
            << "not JSON" << 10000;
        // The first reply's next points at another host, so the download stops without asking for
        // it and the scripted page is never served.
        QTest::newRow("a next page on another server is not asked for")
            << QJsonArray{status(200,
                                 {{"body", R"({"next": "http://127.0.0.2:9/api/telemetry/?c=2",)"
                                           R"( "results": []})"}}),
                          page}
            << 5 << false << ""
            << "another server" << 10000;
    }
    void waitsAndRetries() {
        QFETCH(QJsonArray, replies);
        QFETCH(int, retries);
        QFETCH(bool, complete);
        QFETCH(QString, waits);
        QFETCH(QString, error);
        QFETCH(int, pace_ms);
        FakeHttpServer server({{"GET", replies}, {"token", kToken}});
        QVERIFY(server.Start());
        SatnogsDownloadSetup setup = SetupFor(server);
        setup.transient_retries = retries;
        setup.request_interval = milliseconds(pace_ms);
        Run run;
        Download(setup, run);

        QCOMPARE(run.result.complete, complete);
        // These are the waits asked of setup.wait; since Download does not spend them, they show
        // only the downloader's choice.
        QCOMPARE(WaitsText(run.waits), waits);
        // Each wait is told, with its reason.
        QCOMPARE(run.waiting.size(), static_cast<qsizetype>(run.waits.size()));
        for (const QString& told : run.waiting)
            QVERIFY2(
                told.startsWith("0: ") && (told.contains("HTTP 429") || told.contains("HTTP 50") ||
                                           told.contains("closed")),
                qPrintable(told));
        const std::vector<FakeHttpServer::Request> requests = server.Requests();
        // Every retry asks for the same page again.
        QCOMPARE(requests.size(), run.waits.size() + 1);
        for (const FakeHttpServer::Request& request : requests)
            QCOMPARE(request.query, QString("satellite=%1").arg(kNorad));
        if (complete) {
            QCOMPARE(FrameTexts(run.result.frames), QStringList{FrameText("10:00:01")});
        } else {
            QVERIFY2(QString::fromStdString(run.result.error).contains(error),
                     run.result.error.c_str());
            // None of these failures concerns the token.
            QVERIFY(!run.result.token_refused);
        }
    }

    void refusalsNameNoSecret_data() {
        QTest::addColumn<QString>("server_token");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("token_refused");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong token: 401")
            << "another-token" << QJsonObject{} << true << "refused the token (HTTP 401)";
        QTest::newRow("403") << ""
                             << QJsonObject{{"status", 403},
                                            {"body",
                                             "{\"detail\":\"Token " + kToken + " lacks rights\"}"}}
                             << true << "refused the token (HTTP 403)";
        // A 400 that quotes the token is not a refusal; the error shows <token> where the token
        // stood.
        QTest::newRow("400 quoting the token")
            << "" << QJsonObject{{"status", 400}, {"body", "Bad token " + kToken}} << false
            << "HTTP 400: Bad token <token>";
    }
    void refusalsNameNoSecret() {
        QFETCH(QString, server_token);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, token_refused);
        QFETCH(QString, error);
        // The good page follows the refusal in the script, so a second request would have received
        // it.
        QJsonObject script{{"GET", QJsonArray{reply, PageReply("cursor", {"10:00:01"}, 0, 1)}}};
        // An empty server_token leaves the script without a token to check.
        if (!server_token.isEmpty()) script["token"] = server_token;
        FakeHttpServer server(script);
        QVERIFY(server.Start());
        Run run;
        Download(SetupFor(server), run);
        QVERIFY(!run.result.complete);
        QCOMPARE(run.result.token_refused, token_refused);
        QVERIFY(run.result.frames.empty());
        QVERIFY2(QString::fromStdString(run.result.error).contains(error),
                 run.result.error.c_str());
        QVERIFY2(!QString::fromStdString(run.result.error).contains(kToken),
                 run.result.error.c_str());
        // Ends at once: not asked again.
        QCOMPARE(server.Requests().size(), std::size_t{1});
        QVERIFY(run.waits.empty());
    }

    // A server whose "next" links never end (a loop, or a cursor that keeps moving) must not
    // keep the download going for ever.
    void endlessNextLinksStop_data() {
        QTest::addColumn<QJsonArray>("replies");
        QTest::addColumn<int>("max_pages");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("error");
        // A one-frame page whose next is given exactly as passed.
        const auto page = [](const QString& clock, const QString& next) {
            const QJsonObject body{{"next", next}, {"results", Results({clock})}};
            return QJsonObject{{"status", 200}, {"body", Json(body)}};
        };
        const QString first = QString("{base}/api/telemetry/?satellite=%1").arg(kNorad);
        // The next is the page's own URL, so the download ends after one request without asking
        // for it again.
        QTest::newRow("a page whose next is itself")
            << QJsonArray{page("10:00:09", first), page("10:00:09", first)} << 100 << 1
            << "page 1 again";
        QTest::newRow("two pages pointing at each other")
            << QJsonArray{page("10:00:09", first + "&cursor=b"), page("10:00:08", first)} << 100
            << 2 << "page 1 again";
        // The relative next "?satellite=...&cursor=b", resolved against page 2's URL, gives page
        // 2's URL again.
        QTest::newRow("a relative next that comes back")
            << QJsonArray{page("10:00:09", first + "&cursor=b"),
                          page("10:00:08", QString("?satellite=%1&cursor=b").arg(kNorad))}
            << 100 << 2 << "page 2 again";
        // Five pages against a bound of 3: three are asked for and the error names the bound.
        QTest::newRow("more pages than the bound")
            << Pages("cursor", {"10:00:09", "10:00:08", "10:00:07", "10:00:06", "10:00:05"}) << 3
            << 3 << "3 pages";
    }
    void endlessNextLinksStop() {
        QFETCH(QJsonArray, replies);
        QFETCH(int, max_pages);
        QFETCH(int, requests);
        QFETCH(QString, error);
        FakeHttpServer server({{"GET", replies}, {"token", kToken}});
        QVERIFY(server.Start());
        SatnogsDownloadSetup setup = SetupFor(server);
        setup.max_pages = max_pages;
        Run run;
        Download(setup, run);

        QVERIFY(!run.result.complete);
        QVERIFY2(QString::fromStdString(run.result.error).contains(error),
                 run.result.error.c_str());
        QCOMPARE(static_cast<int>(server.Requests().size()), requests);
        // What came is kept.
        QCOMPARE(static_cast<int>(run.result.frames.size()), requests);
    }

    void sinceAsksFromThatSecond_data() {
        QTest::addColumn<QString>("since");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QStringList>("frames");
        // Pages from a server that ignores start= and serves everything, newest first.
        const QStringList ignoring = {"10:00:06,10:00:05", "10:00:04,10:00:03", "10:00:02,10:00:01",
                                      "10:00:00"};
        QTest::newRow("no since: every page")
            << "" << ignoring << QString("satellite=%1").arg(kNorad) << 4
            << QStringList{"10:00:06", "10:00:05", "10:00:04", "10:00:03",
                           "10:00:02", "10:00:01", "10:00:00"};
        // With since at 10:00:04, page 3 is wholly earlier and ends the download; 10:00:03 on page
        // 2 is dropped, and page 4 is never asked for.
        QTest::newRow("server ignoring start=: stopped at the first page all before it")
            << "2024-05-01T10:00:04" << ignoring
            << QString("satellite=%1&start=2024-05-01T10:00:04Z").arg(kNorad) << 3
            << QStringList{"10:00:06", "10:00:05", "10:00:04"};
        // A server that keeps to start= serves nothing earlier, and its last page ends the
        // download after two requests.
        QTest::newRow("server keeping to start=")
            << "2024-05-01T10:00:04" << QStringList{"10:00:06,10:00:05", "10:00:04"}
            << QString("satellite=%1&start=2024-05-01T10:00:04Z").arg(kNorad) << 2
            << QStringList{"10:00:06", "10:00:05", "10:00:04"};
        // Midnight must show as 00:00:00 in start= rather than be left out.
        QTest::newRow("midnight") << "2024-05-01T00:00:00" << QStringList{"10:00:06"}
                                  << QString("satellite=%1&start=2024-05-01T00:00:00Z").arg(kNorad)
                                  << 1 << QStringList{"10:00:06"};
    }
    void sinceAsksFromThatSecond() {
        QFETCH(QString, since);
        QFETCH(QStringList, pages);
        QFETCH(QString, query);
        QFETCH(int, requests);
        QFETCH(QStringList, frames);
        FakeHttpServer server({{"GET", Pages("cursor", pages)}, {"token", kToken}});
        QVERIFY(server.Start());
        SatnogsDownloadSetup setup = SetupFor(server);
        if (!since.isEmpty()) {
            // mid(11) drops the "2024-05-01T" date part, leaving the clock to split into hours,
            // minutes and seconds.
            const QStringList p = since.mid(11).split(':');
            setup.since = std::chrono::sys_seconds(
                std::chrono::seconds(Epoch(2024, 5, 1, p[0].toInt(), p[1].toInt(), p[2].toInt())));
        }
        Run run;
        Download(setup, run);
        QVERIFY2(run.result.complete, run.result.error.c_str());
        const std::vector<FakeHttpServer::Request> log = server.Requests();
        QCOMPARE(static_cast<int>(log.size()), requests);
        QCOMPARE(log.front().query, query);
        QStringList expected;
        for (const QString& clock : frames) expected << FrameText(clock);
        QCOMPARE(FrameTexts(run.result.frames), expected);
    }

    void cancelEndsAtOnceWithWhatCame_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("from the progress callback") << "progress";
        QTest::newRow("while waiting for the next page") << "waiting";
        QTest::newRow("while a request is out") << "request out";
    }
    void cancelEndsAtOnceWithWhatCame() {
        QFETCH(QString, when);
        // Two pages; cancelling after the first must leave only its two frames.
        QJsonArray replies = Pages("cursor", {"10:00:06,10:00:05", "10:00:04"});
        // The second page would come only after a long time.
        QJsonObject slow = replies[1].toObject();
        // The second page's reply is held back 30 seconds.
        slow["delay"] = 30;
        replies[1] = slow;
        FakeHttpServer server({{"GET", replies}, {"token", kToken}});
        QVERIFY(server.Start());
        SatnogsDownloadSetup setup = SetupFor(server);
        // Waits are spent here: the one between the pages is long unless a request is to be out.
        setup.request_interval = when == "request out" ? 0ms : milliseconds(10min);
        Run run;
        // Declared before it is made so the progress callback can capture it by reference and call
        // Cancel through it.
        std::unique_ptr<SatnogsDownloader> downloader;
        downloader = std::make_unique<SatnogsDownloader>(
            setup, SatnogsDownloader::Callbacks{[&](std::int64_t frames, int pages) {
                                                    run.progress.push_back({frames, pages});
                                                    // Cancels from inside the first progress call.
                                                    if (when == "progress") downloader->Cancel();
                                                },
                                                [&](const SatnogsDownloadResult& result) {
                                                    run.result = result;
                                                    run.finished = true;
                                                    ++run.finished_calls;
                                                }});
        downloader->Start();
        if (when == "waiting") {
            // One progress call means page 1 is in; the downloader is then in its 10-minute wait.
            QTRY_COMPARE_WITH_TIMEOUT(run.progress.size(), std::size_t{1}, 20000);
            downloader->Cancel();
        } else if (when == "request out") {
            // Two logged requests mean page 2 is out and held back by the server's delay.
            QTRY_COMPARE_WITH_TIMEOUT(server.Requests().size(), std::size_t{2}, 20000);
            downloader->Cancel();
        }
        QTRY_VERIFY_WITH_TIMEOUT(run.finished, 20000);
        QVERIFY(run.result.cancelled);
        QVERIFY(!run.result.complete);
        QCOMPARE(FrameTexts(run.result.frames),
                 (QStringList{FrameText("10:00:06"), FrameText("10:00:05")}));
        downloader->Cancel();  // once ended, nothing more is reported
        QCOMPARE(run.finished_calls, 1);
        // The long wait between the pages was kept: the second page was never asked for.
        if (when != "request out") QCOMPARE(server.Requests().size(), std::size_t{1});
    }

    void pageParsing_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QString>("next");
        // The expected epoch second for 2021-03-15T13:14:04, with any fraction cut off.
        const QString t1 = QString::number(Epoch(2021, 3, 15, 13, 14, 4));
        // Lower-case hex comes back upper-case, and .940 is cut to the second rather than rounded
        // up.
        QTest::newRow("cursor page")
            << R"({"next": "https://db.example/api/telemetry/?cursor=abc", "previous": null,)"
               R"( "results": [{"frame": "c0ffee", "timestamp": "2021-03-15T13:14:04.940Z"}]})"
            << "" << true << QStringList{t1 + "|C0FFEE"} << 0
            << "https://db.example/api/telemetry/?cursor=abc";
        QTest::newRow("last cursor page")
            << R"({"next": null, "results": [{"frame": "AB", "timestamp": "2021-03-15T13:14:04Z"}]})"
            << "" << true << QStringList{t1 + "|AB"} << 0 << "";
        // A next that is only a query is resolved against the page URL, keeping its path and
        // replacing its query.
        QTest::newRow("relative next")
            << R"({"next": "?cursor=x2", "results": []})"
            << "" << true << QStringList{} << 0 << "https://db.example/api/telemetry/?cursor=x2";
        // A Link header with prev before next; only the rel="next" URL is taken.
        QTest::newRow("bare array with Link next and prev")
            << R"([{"frame": "0102", "timestamp": "2021-03-15T13:14:04+00:00"}])"
            << R"(<https://db.example/api/telemetry/?page=1>; rel="prev", <https://db.example/api/telemetry/?page=3>; rel="next")"
            << true << QStringList{t1 + "|0102"} << 0 << "https://db.example/api/telemetry/?page=3";
        QTest::newRow("bare array, last page") << R"([])"
                                               << "" << true << QStringList{} << 0 << "";
        // Ten entries, two of them usable: the eight skipped lack a frame, have a null, empty,
        // spaced or non-hex frame, have an unreadable or missing timestamp, or are not objects;
        // the page is still ok.
        QTest::newRow("unusable results are skipped and counted")
            << R"({"next": null, "results": [)"
               R"({"frame": "01", "timestamp": "2021-03-15T13:14:04Z"},)"
               R"({"timestamp": "2021-03-15T13:14:04Z"},)"
               R"({"frame": null, "timestamp": "2021-03-15T13:14:04Z"},)"
               R"({"frame": "", "timestamp": "2021-03-15T13:14:04Z"},)"
               R"({"frame": "01 02", "timestamp": "2021-03-15T13:14:04Z"},)"
               R"({"frame": "0G", "timestamp": "2021-03-15T13:14:04Z"},)"
               R"({"frame": "02", "timestamp": "yesterday"},)"
               R"({"frame": "02"},)"
               R"(42,)"
               R"({"frame": "03", "timestamp": "2021-03-15T13:14:04.5Z"}]})"
            << "" << true << QStringList{t1 + "|01", t1 + "|03"} << 8 << "";
        // In these rows the page as a whole is unusable: ok is false with an error, and there are
        // no frames, skips or next.
        QTest::newRow("not JSON") << "<html/>"
                                  << "" << false << QStringList{} << 0 << "";
        QTest::newRow("object without results") << R"({"detail": "Throttled"})"
                                                << "" << false << QStringList{} << 0 << "";
        QTest::newRow("next that is no URL") << R"({"next": 5, "results": []})"
                                             << "" << false << QStringList{} << 0 << "";
        QTest::newRow("a number") << "5"
                                  << "" << false << QStringList{} << 0 << "";
    }
    void pageParsing() {
        QFETCH(QString, body);
        QFETCH(QString, link);
        QFETCH(bool, ok);
        QFETCH(QStringList, frames);
        QFETCH(int, skipped);
        QFETCH(QString, next);
        HttpReply reply;
        reply.status = 200;
        reply.body = body.toStdString();
        // The Link header is given under the lower-case name "link".
        if (!link.isEmpty()) reply.headers = {{"link", link.toStdString()}};
        const SatnogsPage page =
            ParseSatnogsPage(reply, "https://db.example/api/telemetry/?satellite=1");
        QCOMPARE(page.ok, ok);
        // An error text is present exactly when the page is not ok.
        QCOMPARE(page.error.empty(), ok);
        QCOMPARE(FrameTexts(page.frames), frames);
        QCOMPARE(page.skipped, static_cast<std::int64_t>(skipped));
        QCOMPARE(QString::fromStdString(page.next), next);
    }

    void firstPageUrl_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("since");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "https://db.satnogs.org/api/telemetry/" << false
                               << "https://db.satnogs.org/api/telemetry/?satellite=43880";
        // since is written as start= in UTC with seconds and a trailing Z.
        QTest::newRow("since") << "https://db.satnogs.org/api/telemetry/" << true
                               << "https://db.satnogs.org/api/telemetry/?satellite=43880"
                                  "&start=2021-03-05T07:08:09Z";
        // A base that already has a query gets satellite= joined with &, not a second ?.
        QTest::newRow("base with a query") << "http://127.0.0.1:8/t/?format=json" << false
                                           << "http://127.0.0.1:8/t/?format=json&satellite=43880";
    }
    void firstPageUrl() {
        QFETCH(QString, base);
        QFETCH(bool, since);
        QFETCH(QString, url);
        std::optional<std::chrono::sys_seconds> from;
        if (since)
            from = std::chrono::sys_seconds(std::chrono::seconds(Epoch(2021, 3, 5, 7, 8, 9)));
        // from stays empty when since is false, which gives a URL without start=.
        QCOMPARE(QString::fromStdString(SatnogsDownloadUrl(base.toStdString(), kNorad, from)), url);
    }
};

QTEST_GUILESS_MAIN(TestSatnogsDownloader)
#include "test_satnogs_downloader.moc"
