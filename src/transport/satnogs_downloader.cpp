/*
 * Downloads one satellite's frames page by page. Start builds the first URL and Request sends it
 * through the carrier; OnReply sorts each reply into a page, a token refusal, a throttle, a
 * transient failure to retry or a final error, and OnPage keeps the frames not older than `since`
 * and then either finishes or moves url_ to the next page. Every request after the first goes
 * through WaitThenRequest and the single-shot pacing timer, whose timeout asks only while
 * running_. Finish is the single exit: it clears running_, stops the timer, aborts what is in
 * flight, masks the token and hands the result over.
 */
#include "transport/satnogs_downloader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "forward/download_retry.h"
#include "forward/station_settings.h"
#include "model/utc_time_argument.h"
#include "text/ascii_text.h"

namespace okris {
namespace {

// Retry-After when a 429 does not say.
constexpr std::chrono::seconds kDefaultRetryAfter{60};
// A server that answers 429 this many times in a row for one page is not letting us in.
constexpr int kMaxThrottledInARow = 20;

// Empty text is not a frame, so a result with no "frame" string is counted as skipped.
bool IsHexFrame(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The token goes only to the server that gave it its first page: a "next" elsewhere is refused.
bool SameServer(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

// One URL in one spelling, so a "next" that names a page asked for already is seen.
std::string SameSpelling(const std::string& url) {
    return QUrl(QString::fromStdString(url)).toString(QUrl::FullyEncoded).toStdString();
}

// Status 0 is no answer at all; 408 and every 5xx are tried again, while the other statuses that
// reach this end the download.
bool Transient(int status) {
    return status == 0 || status == 408 || (status >= 500 && status <= 599);
}

std::string ReplyReason(const HttpReply& reply) {
    // With no HTTP status, the carrier's transport error is the reason when it gave one.
    if (reply.status == 0)
        return reply.transport_error.empty() ? "no answer" : reply.transport_error;
    std::string text = "HTTP " + std::to_string(reply.status);
    // A short reason the server gave (DRF: {"detail": "..."}), on one line.
    std::string body = reply.body.substr(0, 200);
    std::replace_if(
        body.begin(), body.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    if (!body.empty()) text += ": " + body;
    return text;
}

}  // namespace

std::string SatnogsDownloadUrl(std::string_view base_url, int norad,
                               std::optional<std::chrono::sys_seconds> since) {
    std::string url(base_url);
    // A base that already has a query gets '&': "…/?format=json" with norad 25544 becomes
    // "…/?format=json&satellite=25544".
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "satellite=" + std::to_string(norad);
    if (since) url += "&start=" + UtcIsoText(*since);
    return url;
}

SatnogsPage ParseSatnogsPage(const HttpReply& reply, std::string_view request_url) {
    SatnogsPage page;
    QJsonParseError parse_error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(reply.body), &parse_error);
    // A body that does not parse is an error, not an empty page.
    if (parse_error.error != QJsonParseError::NoError) {
        page.error = "the reply is not JSON (" + parse_error.errorString().toStdString() + ")";
        return page;
    }
    QJsonArray results;
    std::string next;
    // A bare array takes its next page from the Link header; an object must hold a "results" list
    // and may hold "next".
    if (document.isArray()) {
        results = document.array();
        next = NextLink(reply.Header("Link"));
    } else if (document.isObject()) {
        const QJsonObject object = document.object();
        if (!object.value("results").isArray()) {
            page.error = "the reply has no \"results\" list";
            return page;
        }
        results = object.value("results").toArray();
        const QJsonValue next_value = object.value("next");
        if (next_value.isString()) {
            next = next_value.toString().toStdString();
        } else if (!next_value.isNull() && !next_value.isUndefined()) {
            page.error = "the reply's \"next\" is no URL";
            return page;
        }
    } else {
        page.error = "the reply is neither a page nor a list of frames";
        return page;
    }
    // A result with an empty or non-hex frame or an unreadable timestamp adds to skipped instead
    // of failing the page; the hex is stored upper-case.
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        const std::string frame = result.value("frame").toString().toStdString();
        const auto time = ParseDbTimestamp(result.value("timestamp").toString().toStdString());
        if (!IsHexFrame(frame) || !time) {
            ++page.skipped;
            continue;
        }
        page.frames.push_back({*time, AsciiUpperCase(frame)});
    }
    // A relative "next" such as "?cursor=x" is resolved against the URL just asked for, then
    // written fully encoded, the same spelling SameSpelling gives for the loop check.
    if (!next.empty()) {
        const QUrl resolved = QUrl(QString::fromStdString(std::string(request_url)))
                                  .resolved(QUrl(QString::fromStdString(next)));
        page.next = resolved.toString(QUrl::FullyEncoded).toStdString();
    }
    page.ok = true;
    return page;
}

SatnogsDownloader::SatnogsDownloader(SatnogsDownloadSetup setup, Callbacks callbacks,
                                     QObject* parent)
    : QObject(parent), setup_(std::move(setup)), callbacks_(std::move(callbacks)) {
    pacing_.setSingleShot(true);
    connect(&pacing_, &QTimer::timeout, this, [this] {
        if (running_) Request();
    });
}

// Ignored while running; otherwise it clears the result, the counters and the loop map, records
// the first URL as page 1, and asks for it at once, with no pacing wait.
void SatnogsDownloader::Start() {
    if (running_) return;
    result_ = {};
    pages_ = failures_ = throttled_ = 0;
    url_ = SatnogsDownloadUrl(setup_.base_url, setup_.norad, setup_.since);
    asked_ = {{SameSpelling(url_), 1}};
    running_ = true;
    Request();
}

// Goes through Finish, so `finished` is still called, with the frames gathered so far.
void SatnogsDownloader::Cancel() {
    if (!running_) return;
    result_.cancelled = true;
    result_.error = "cancelled";
    Finish();
}

void SatnogsDownloader::Request() {
    HttpRequest request;
    request.method = "GET";
    request.url = url_;
    request.headers = {{"Authorization", "Token " + setup_.token}, {"Accept", "application/json"}};
    carrier_.Send(request, [this](const HttpReply& reply) { OnReply(reply); });
}

void SatnogsDownloader::OnReply(const HttpReply& reply) {
    // A reply that comes after Finish is ignored.
    if (!running_) return;
    if (reply.status == 200) {
        OnPage(reply);
    } else if (reply.status == 401 || reply.status == 403) {
        result_.token_refused = true;
        result_.error =
            "the SatNOGS DB refused the token (HTTP " + std::to_string(reply.status) + ")";
        Finish();
    } else if (reply.status == 429) {
        // Throttles are counted apart from transient failures: the 21st 429 in a row for one page
        // ends the download, and a page that arrives resets both counts.
        if (++throttled_ > kMaxThrottledInARow) {
            result_.error = "page " + std::to_string(pages_ + 1) +
                            ": the server answered 429 (too many requests) " +
                            std::to_string(throttled_) + " times in a row";
            Finish();
            return;
        }
        // Retry-After, or 60 s when there is none, but never less than request_interval:
        // Retry-After 5 s with the default 10 s interval waits 10 s.
        const auto asked =
            RetryAfter(reply, std::chrono::system_clock::now()).value_or(kDefaultRetryAfter);
        WaitThenRequest(std::max<std::chrono::milliseconds>(asked, setup_.request_interval),
                        "HTTP 429 (too many requests)");
    } else if (Transient(reply.status)) {
        RetryAfterFailure(ReplyReason(reply));
    } else {
        result_.error = "page " + std::to_string(pages_ + 1) + ": " + ReplyReason(reply) +
                        " from " + UrlWithoutCredentials(url_);
        Finish();
    }
}

void SatnogsDownloader::OnPage(const HttpReply& reply) {
    SatnogsPage page = ParseSatnogsPage(reply, url_);
    if (!page.ok) {
        result_.error = "page " + std::to_string(pages_ + 1) + " from " +
                        UrlWithoutCredentials(url_) + ": " + page.error;
        Finish();
        return;
    }
    // pages_ counts pages received, so errors before this point name page pages_ + 1, the one not
    // yet counted.
    ++pages_;
    failures_ = throttled_ = 0;
    result_.skipped += page.skipped;
    // Frames before `since` were not asked for (a server that ignores start= sends them).
    std::size_t older = 0;
    // With since 12:00 and a page of 12:05, 11:59 and 11:58, one frame is kept and older is 2, so
    // the page is not wholly past `since` and the download goes on.
    for (DownloadedFrame& frame : page.frames) {
        if (setup_.since && frame.time < *setup_.since)
            ++older;
        else
            result_.frames.push_back(std::move(frame));
    }
    if (callbacks_.progress)
        callbacks_.progress(static_cast<std::int64_t>(result_.frames.size()), pages_);
    if (!running_) return;  // cancelled from the progress callback
    // Newest first: once a whole page is older than `since`, so is everything after it.
    const bool past_since = setup_.since && !page.frames.empty() && older == page.frames.size();
    if (page.next.empty() || past_since) {
        result_.complete = true;
        Finish();
        return;
    }
    // Checked before any request goes there, so the token never leaves the first page's server.
    if (!SameServer(QUrl(QString::fromStdString(url_)), QUrl(QString::fromStdString(page.next)))) {
        result_.error = "page " + std::to_string(pages_) +
                        " points to its next page on another server (" +
                        UrlWithoutCredentials(page.next) + "): the token is not sent there";
        Finish();
        return;
    }
    if (pages_ >= setup_.max_pages) {
        result_.error =
            "the server still gave a next page after " + std::to_string(pages_) + " pages";
        Finish();
        return;
    }
    // emplace fails when the normalised next URL was asked for before; earlier->second is the
    // number of the page that URL was first asked for as, e.g. page 3 naming page 2's URL.
    const auto [earlier, first_time] = asked_.emplace(SameSpelling(page.next), pages_ + 1);
    if (!first_time) {
        result_.error = "page " + std::to_string(pages_) + " gives page " +
                        std::to_string(earlier->second) + " again as its next page (" +
                        UrlWithoutCredentials(page.next) + ")";
        Finish();
        return;
    }
    url_ = std::move(page.next);
    WaitThenRequest(setup_.request_interval);
}

void SatnogsDownloader::RetryAfterFailure(const std::string& why) {
    // With 5 retries the sixth failure in a row ends it; each earlier failure waits a backoff that
    // grows with failures_.
    if (++failures_ > setup_.transient_retries) {
        result_.error = "page " + std::to_string(pages_ + 1) + " from " +
                        UrlWithoutCredentials(url_) + ": " + why + " (after " +
                        std::to_string(setup_.transient_retries) + " retries)";
        Finish();
        return;
    }
    WaitThenRequest(SatnogsDownloadBackoff(setup_.request_interval).Full(failures_), why);
}

void SatnogsDownloader::WaitThenRequest(std::chrono::milliseconds wanted, const std::string& why) {
    // The setup's hook, when set, decides the real wait; a negative answer is raised to zero
    // below.
    const std::chrono::milliseconds wait = setup_.wait ? setup_.wait(wanted) : wanted;
    // Only waits given a reason (a 429 or a failure) are reported, not plain pacing, and the token
    // is masked in the reason first.
    if (!why.empty() && waiting_) {
        std::string text = why;
        MaskSecret(text, setup_.token, "<token>");
        waiting_(wait, text);
        if (!running_) return;  // cancelled from the callback
    }
    pacing_.start(std::max(wait, std::chrono::milliseconds(0)));
}

void SatnogsDownloader::Finish() {
    running_ = false;
    pacing_.stop();
    carrier_.AbortAll();
    MaskSecret(result_.error, setup_.token, "<token>");
    // result_ is moved out and reset before the callback, so nothing of this object is read after
    // a callback that may delete it.
    SatnogsDownloadResult result = std::move(result_);
    result_ = {};
    // Copied: the callback may delete this downloader.
    const auto finished = callbacks_.finished;
    if (finished) finished(result);
}

}  // namespace okris
