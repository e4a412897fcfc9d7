/*
 * Decides whether the InfluxDB URL and token suit the server that answers GET /ping, and remembers
 * that decision for the settings in force. InfluxPingRequest builds the ping from the URL's origin
 * and any proxy prefix. JudgeInfluxPing sorts the reply into ask again, writable, or a settings
 * error by reading X-Influxdb-Version and checking the URL against the write forms of that
 * generation. InfluxServerCheck holds the state: Ask hands out one ping at a time, Answer records
 * the verdict and schedules retries through RetryDelay, NextLook tells the pump when to return,
 * and Renew clears what was learnt when the settings change.
 */
#include "forward/influx_server_check.h"

#include <algorithm>
#include <array>

#include "url/url_encoding.h"

namespace okris {
namespace {

struct UrlParts {
    std::string_view origin;  // scheme and authority
    std::string_view path;
};

std::string Named(SettingKey key) {
    return std::string(SettingName(key));
}

UrlParts Split(std::string_view url) {
    url = url.substr(0, url.find('#'));
    const std::size_t scheme_end = url.find("://");
    std::size_t path_start =
        url.find_first_of("/?", scheme_end == std::string_view::npos ? 0 : scheme_end + 3);
    if (path_start == std::string_view::npos) path_start = url.size();
    const std::size_t query = std::min(url.find('?', path_start), url.size());
    return {url.substr(0, path_start), url.substr(path_start, query - path_start)};
}

constexpr std::string_view kV1Write = "/write";
constexpr std::string_view kV2Write = "/api/v2/write";
// Order matters: "/api/v2/write" also ends with "/write", so checking V1 first would leave
// "/api/v2" in the prefix.
constexpr std::array<std::string_view, 3> kWritePaths = {kV2Write, "/api/v3/write_lp", kV1Write};

// The path the InfluxDB URL puts before its write endpoint (a proxy's prefix), or empty.
std::string_view Prefix(std::string_view path) {
    // Example: "/px/api/v2/write" gives "/px". A path that ends in no write endpoint gives no
    // prefix.
    for (std::string_view write : kWritePaths)
        if (path.ends_with(write)) return path.substr(0, path.size() - write.size());
    return {};
}

bool HasParameter(std::string_view url, std::string_view name) {
    const std::optional<std::string_view> value = QueryParameter(url, name);
    // "bucket=" with nothing after it counts as absent.
    return value && !value->empty();
}

// The server's address as the user may be shown it, for the forms to write to.
std::string ShownServer(const StationSettings& station) {
    const UrlParts parts = Split(station.influx_url);
    // Credentials in the authority are stripped so they never reach the message text.
    return UrlWithoutCredentials(std::string(parts.origin) + std::string(Prefix(parts.path)));
}

// The version as said, made safe to quote: printable, short.
std::string Quoted(std::string_view version) {
    std::string text;
    // The value is cut to 32 bytes first, then blanks, control characters and bytes outside
    // printable ASCII are dropped.
    for (char c : version.substr(0, 32))
        if (c > ' ' && c < 0x7F) text.push_back(c);
    return text;
}

// What the settings lack for this server, and the key to change; an empty text: nothing.
struct Problem {
    std::string text;
    // The URL is the default key; only the missing-token case names the token instead.
    SettingKey key = SettingKey::InfluxUrl;
};

Problem V2Problem(const StationSettings& station, const std::string& version) {
    const std::string& url = station.influx_url;
    const std::string server = "InfluxDB " + version;
    const std::string form =
        ShownServer(station) + std::string(kV2Write) + "?org=ORG&bucket=BUCKET";
    // A 1.x-style URL sent to a 2.x server: the bucket name is the db parameter, or "NAME" when
    // there is none.
    if (!Split(url).path.ends_with(kV2Write)) {
        const std::string database = PercentDecoded(QueryParameter(url, "db").value_or("NAME"));
        return {server + " would take these points into a bucket \"" + database +
                "/autogen\" it makes with 3 days' retention: set " + Named(SettingKey::InfluxUrl) +
                " = " + form + " (your organization and a bucket that keeps them) and " +
                Named(SettingKey::InfluxToken) + " = a token that may write to it"};
    }
    // Either org or orgID is enough.
    if (!HasParameter(url, "org") && !HasParameter(url, "orgID"))
        return {server + " needs the organization: add org=ORG to " + Named(SettingKey::InfluxUrl) +
                " (" + form + ")"};
    if (!HasParameter(url, "bucket"))
        return {server + " needs the bucket: add bucket=BUCKET to " + Named(SettingKey::InfluxUrl) +
                " (" + form + ")"};
    if (station.influx_token.empty())
        return {server + " takes writes with a token only: set " + Named(SettingKey::InfluxToken) +
                    " to one that may write to the bucket",
                SettingKey::InfluxToken};
    return {};
}

Problem V3Problem(const StationSettings& station, const std::string& version) {
    const std::string& url = station.influx_url;
    const std::string_view path = Split(url).path;
    // Only these two forms pass; any other path gets the /write?db=okris suggestion.
    if (path.ends_with(kV1Write) && HasParameter(url, "db")) return {};
    if (path.ends_with(kV2Write) && HasParameter(url, "bucket")) return {};
    return {"InfluxDB " + version +
            " takes these points at /write?db=DATABASE or /api/v2/write?bucket=DATABASE: set " +
            Named(SettingKey::InfluxUrl) + " = " + ShownServer(station) + std::string(kV1Write) +
            "?db=okris"};
}

}  // namespace

InfluxGeneration InfluxGenerationOf(std::string_view version) {
    // Example: "v2.7.4" becomes "2.7.4", the digits stop at the '.', and the major is "2". "10.1"
    // and an empty value give Unknown.
    if (!version.empty() && (version.front() == 'v' || version.front() == 'V'))
        version.remove_prefix(1);
    const std::size_t digits = version.find_first_not_of("0123456789");
    const std::string_view major = version.substr(0, digits);
    if (major == "1") return InfluxGeneration::V1;
    if (major == "2") return InfluxGeneration::V2;
    if (major == "3") return InfluxGeneration::V3;
    return InfluxGeneration::Unknown;
}

HttpRequest InfluxPingRequest(const StationSettings& station) {
    const UrlParts parts = Split(station.influx_url);
    HttpRequest request;
    request.method = "GET";
    request.url = std::string(parts.origin) + std::string(Prefix(parts.path)) + "/ping";
    // InfluxDB 3 may want the token even here.
    if (!station.influx_token.empty())
        request.headers.emplace_back("Authorization", "Token " + station.influx_token);
    return request;
}

InfluxPingVerdict JudgeInfluxPing(const HttpReply& reply, const StationSettings& station) {
    using Outcome = InfluxPingVerdict::Outcome;
    // Transient failures: no answer, 408, 429 or any 5xx. The verdict is AskAgain, never a
    // settings error.
    if (reply.status == 0 || reply.status == 408 || reply.status == 429 || reply.status >= 500) {
        std::string why =
            reply.status == 0 ? reply.transport_error : "HTTP " + std::to_string(reply.status);
        // A status of 0 with no transport error text still gives a reason.
        if (why.empty()) why = "no answer";
        return {Outcome::AskAgain, "InfluxDB /ping: " + why};
    }
    // A server that does not say (a proxy, an older or hosted one) is judged by its answers.
    if (reply.status < 200 || reply.status >= 300) return {Outcome::Writable, {}};
    const std::string version = Quoted(reply.Header("X-Influxdb-Version"));
    Problem problem;
    // 1.x and unnamed versions need no URL check.
    switch (InfluxGenerationOf(version)) {
        case InfluxGeneration::V2:
            problem = V2Problem(station, version);
            break;
        case InfluxGeneration::V3:
            problem = V3Problem(station, version);
            break;
        case InfluxGeneration::V1:
        case InfluxGeneration::Unknown:
            break;
    }
    if (problem.text.empty()) return {Outcome::Writable, {}};
    return {Outcome::SettingsError, std::move(problem.text), problem.key};
}

std::optional<HttpRequest> InfluxServerCheck::Ask(const StationSettings& station, TimePoint now,
                                                  std::uint64_t token) {
    // Once decided, or while a ping is out, nothing is sent, so at most one ping is in flight.
    if (passed_ || asking_ || !error_.empty()) return std::nullopt;
    if (ask_again_ && now < *ask_again_) return std::nullopt;
    asking_ = true;
    // token_ lets Owns match the reply to this ask. url_ and token_text_ record what was judged,
    // for Renew.
    token_ = token;
    url_ = station.influx_url;
    token_text_ = station.influx_token;
    return InfluxPingRequest(station);
}

std::string InfluxServerCheck::Answer(const HttpReply& reply, const StationSettings& station,
                                      TimePoint now) {
    asking_ = false;
    InfluxPingVerdict verdict = JudgeInfluxPing(reply, station);
    switch (verdict.outcome) {
        case InfluxPingVerdict::Outcome::Writable:
            passed_ = true;
            failures_ = 0;
            ask_again_.reset();
            return {};
        case InfluxPingVerdict::Outcome::SettingsError:
            error_ = verdict.reason;
            error_key_ = verdict.setting;
            return verdict.reason;
        case InfluxPingVerdict::Outcome::AskAgain:
            ++failures_;
            // failures_ counts the AskAgain answers since the last pass or reset, and the server's
            // Retry-After goes to the delay.
            ask_again_ = now + retry_delay_.After(failures_, RetryAfter(reply, now));
            return verdict.reason;
    }
    return {};
}

std::optional<InfluxServerCheck::TimePoint> InfluxServerCheck::NextLook(TimePoint now) const {
    if (passed_ || asking_ || !error_.empty()) return std::nullopt;
    // A retry time already past gives now.
    return ask_again_ ? std::max(*ask_again_, now) : now;
}

void InfluxServerCheck::Renew(const StationSettings& station) {
    // InfluxDB turned off: what was learnt still holds when it comes back on unchanged.
    if (!station.InfluxOn()) return;
    // A standing error is cleared even when the settings are unchanged, so the server is asked
    // again.
    if (station.influx_url == url_ && station.influx_token == token_text_ && error_.empty()) return;
    passed_ = false;
    // Clearing asking_ makes Owns refuse the reply to a ping still in flight.
    asking_ = false;
    error_.clear();
    error_key_.reset();
    failures_ = 0;
    ask_again_.reset();
}

}  // namespace okris
