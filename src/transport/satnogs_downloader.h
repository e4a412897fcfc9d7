// Downloads a satellite's frames from the SatNOGS DB telemetry API:
//   GET <base>?satellite=NORAD[&start=ISO] with "Authorization: Token KEY".
// Follows "next" of cursor pages ({"next", "previous", "results": [{"frame", "timestamp"}]}) or,
// from older servers, a bare JSON array with a Link rel="next" header. At most one GET per
// `request_interval` (the DB allows about 6 a minute); a 429 waits for its Retry-After. Transient
// failures (no answer, 5xx) are retried a few times with a growing delay; 401/403 end it at once.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forward/satnogs_export_file.h"
#include "transport/http_carrier.h"

namespace okris {

struct SatnogsDownloadSetup {
    std::string base_url;  // e.g. https://db.satnogs.org/api/telemetry/ (SATNOGS_URL)
    int norad = 0;
    std::string token;  // secret: never in an error text
    std::optional<std::chrono::sys_seconds> since;  // start=; nothing: from the beginning
    std::chrono::milliseconds request_interval{10000};
    int transient_retries = 5;
};

struct SatnogsDownloadResult {
    bool complete = false;       // every page was fetched
    bool cancelled = false;
    bool token_refused = false;  // 401/403
    std::string error;           // why it ended early (no secret in it)
    std::vector<DownloadedFrame> frames;  // what came, complete or not
};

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

  private:
    SatnogsDownloadSetup setup_;
    Callbacks callbacks_;
    HttpCarrier carrier_;
    QTimer pacing_;
};

}  // namespace okris
