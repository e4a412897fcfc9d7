// Downloads a satellite's frames from the SatNOGS DB telemetry API:
//   GET <base>?satellite=NORAD[&start=ISO] with "Authorization: Token KEY".
// Follows "next" of cursor pages ({"next", "previous", "results": [{"frame", "timestamp"}]}) or,
// from older servers, a bare JSON array with a Link rel="next" header, and stops, incomplete, at a
// "next" it has asked for already or after `max_pages` pages. At most one GET per
// `request_interval` (the DB allows about 6 a minute); a 429 waits for its Retry-After. Transient
// failures (no answer, 5xx) are retried a few times with a growing delay; 401/403 end it at once.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forward/satnogs_export_file.h"
#include "transport/http_carrier.h"

namespace okris {

struct SatnogsDownloadSetup {
    std::string base_url;  // e.g. https://db.satnogs.org/api/telemetry/ (SettingKey::SatnogsUrl)
    int norad = 0;
    std::string token;                              // secret: never in an error text
    std::optional<std::chrono::sys_seconds> since;  // start=; nothing: from the beginning
    std::chrono::milliseconds request_interval{10000};
    int transient_retries = 5;
    // Far more than a satellite's frames fill: a server whose cursor keeps moving is stopped.
    int max_pages = 10000;
    // Every wait (pacing, Retry-After, retry delays) is asked of this when set: it gets the wait
    // wanted and returns the wait to use, so tests see the waits without spending them.
    std::function<std::chrono::milliseconds(std::chrono::milliseconds)> wait;
};

struct SatnogsDownloadResult {
    bool complete = false;  // every page was fetched
    bool cancelled = false;
    bool token_refused = false;           // 401/403
    std::string error;                    // why it ended early (no secret in it)
    std::vector<DownloadedFrame> frames;  // what came, complete or not, newest first
    std::int64_t skipped = 0;             // results without a usable frame or timestamp
};

// One reply's results, in the page's order, and where the next page is.
struct SatnogsPage {
    bool ok = false;
    std::string error;  // why the reply is no page
    std::vector<DownloadedFrame> frames;
    std::int64_t skipped = 0;  // results without a usable frame (hex digits) or timestamp
    std::string next;          // absolute URL, or empty on the last page
};

// A 200 reply to `request_url` read as a cursor page or a bare array with a Link header.
SatnogsPage ParseSatnogsPage(const HttpReply& reply, std::string_view request_url);

// The first page's URL: `base_url` with satellite= and, when given, start= (ISO 8601, "Z").
std::string SatnogsDownloadUrl(std::string_view base_url, int norad,
                               std::optional<std::chrono::sys_seconds> since);

class SatnogsDownloader : public QObject {
  public:
    struct Callbacks {
        // Frames so far and pages so far, after every page.
        std::function<void(std::int64_t frames, int pages)> progress;
        std::function<void(const SatnogsDownloadResult&)> finished;  // once
    };

    SatnogsDownloader(SatnogsDownloadSetup setup, Callbacks callbacks, QObject* parent = nullptr);
    void Start();
    // Ends at once; `finished` reports cancelled with the frames so far.
    void Cancel();
    // Told before waiting out a 429 or a failure: how long, and why (no secret in it).
    void SetWaitingCallback(
        std::function<void(std::chrono::milliseconds wait, const std::string& why)> waiting) {
        waiting_ = std::move(waiting);
    }

  private:
    void Request();
    void OnReply(const HttpReply& reply);
    void OnPage(const HttpReply& reply);
    void RetryAfterFailure(const std::string& why);
    // Every wait (pace, Retry-After, retry delay) ends in asking for `url_`.
    void WaitThenRequest(std::chrono::milliseconds wanted, const std::string& why = {});
    void Finish();

    SatnogsDownloadSetup setup_;
    Callbacks callbacks_;
    std::function<void(std::chrono::milliseconds, const std::string&)> waiting_;
    HttpCarrier carrier_;
    QTimer pacing_;
    std::string url_;  // the page asked for next
    // Each page's URL (as QUrl writes it) and its number, to tell a "next" that loops.
    std::map<std::string, int> asked_;
    int pages_ = 0;
    int failures_ = 0;   // transient failures of `url_` in a row
    int throttled_ = 0;  // 429s of `url_` in a row
    bool running_ = false;
    SatnogsDownloadResult result_;
};

}  // namespace okris
