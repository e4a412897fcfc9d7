#include "forward/delivery_reply.h"

#include <algorithm>
#include <array>
#include <optional>

#include "forward/influx_points.h"
#include "forward/station_settings.h"
#include "model/windows1252_utf8.h"
#include "text/ascii_text.h"
#include "url/url_encoding.h"

namespace okris {
namespace {

// A reason longer than this is cut: it ends up in a status line and a tooltip.
constexpr std::size_t kReasonChars = 200;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads a JSON answer into one line of text: strings bare, arrays joined with ", ", objects as
// "key: value; ..." (a "detail", "error" or "message" member by its value alone). Servers answer
// with {"latitude": ["This field is required."]} or {"error": "..."}; this makes either readable.
class JsonReason {
  public:
    explicit JsonReason(std::string_view text) : text_(text) {}

    std::optional<std::string> Read() {
        std::optional<std::string> value = Value(0);
        SkipBlanks();
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

  private:
    static constexpr int kMaxDepth = 16;

    void SkipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    }
    bool Take(char c) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    std::optional<unsigned> Hex4() {
        if (at_ + 4 > text_.size()) return std::nullopt;
        unsigned code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[at_++];
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f')
                digit = static_cast<unsigned>(AsciiLower(c) - 'a' + 10);
            else
                return std::nullopt;
            code = code * 16 + digit;
        }
        return code;
    }
    std::optional<std::string> String() {
        if (!Take('"')) return std::nullopt;
        std::string out;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            const char escape = text_[at_++];
            switch (escape) {
                case 'n':
                case 'r':
                case 't':
                case 'b':
                case 'f':
                    out.push_back(' ');
                    break;
                case 'u': {
                    std::optional<unsigned> code = Hex4();
                    if (!code) return std::nullopt;
                    // A surrogate pair stands for one character beyond the first plane.
                    if (*code >= 0xD800 && *code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
                        at_ += 2;
                        const std::optional<unsigned> low = Hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                        *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    }
                    AppendUtf8(out, *code);
                    break;
                }
                default:
                    out.push_back(escape);  // \" \\ \/
            }
        }
        return std::nullopt;
    }
    std::optional<std::string> Value(int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        SkipBlanks();
        if (at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_];
        if (c == '"') return String();
        if (c == '[') return Array(depth);
        if (c == '{') return Object(depth);
        // Numbers, true, false, null: as written.
        const std::size_t start = at_;
        while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != ',' &&
               text_[at_] != ']' && text_[at_] != '}')
            ++at_;
        if (at_ == start) return std::nullopt;
        return std::string(text_.substr(start, at_ - start));
    }
    std::optional<std::string> Array(int depth) {
        Take('[');
        std::string out;
        if (Take(']')) return out;
        do {
            std::optional<std::string> item = Value(depth + 1);
            if (!item) return std::nullopt;
            if (!out.empty() && !item->empty()) out += ", ";
            out += *item;
        } while (Take(','));
        if (!Take(']')) return std::nullopt;
        return out;
    }
    std::optional<std::string> Object(int depth) {
        Take('{');
        std::string out;
        if (Take('}')) return out;
        do {
            std::optional<std::string> key = String();
            if (!key || !Take(':')) return std::nullopt;
            std::optional<std::string> value = Value(depth + 1);
            if (!value) return std::nullopt;
            if (!out.empty()) out += "; ";
            constexpr std::array<std::string_view, 4> kPlain = {"detail", "error", "message",
                                                                "non_field_errors"};
            if (std::ranges::find(kPlain, *key) == kPlain.end()) out += *key + ": ";
            out += *value;
        } while (Take(','));
        if (!Take('}')) return std::nullopt;
        return out;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// The text of an HTML page: its title when it has one, else what lies between the tags.
std::string HtmlText(std::string_view html) {
    const std::string lower = AsciiLowerCase(html);
    const auto title = lower.find("<title>");
    if (title != std::string::npos) {
        const auto start = title + 7;
        const auto end = lower.find("</title>", start);
        if (end != std::string::npos) return std::string(html.substr(start, end - start));
    }
    std::string text;
    bool in_tag = false;
    for (char c : html) {
        if (c == '<') {
            in_tag = true;
            text.push_back(' ');
        } else if (c == '>') {
            in_tag = false;
        } else if (!in_tag) {
            text.push_back(c);
        }
    }
    return text;
}

// One line, blanks collapsed, at most kReasonChars bytes (never cutting a UTF-8 character).
std::string OneShortLine(std::string_view text) {
    std::string line;
    for (char c : TrimBlanks(text, kWhiteSpace)) {
        if (IsBlank(c) || static_cast<unsigned char>(c) < 0x20) {
            if (!line.empty() && line.back() != ' ') line.push_back(' ');
        } else {
            line.push_back(c);
        }
    }
    if (line.size() > kReasonChars) {
        std::size_t cut = kReasonChars;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        line += "...";
    }
    return line;
}

// What the server said, readable and short.
std::string ServerReason(std::string_view body) {
    const std::string_view text = TrimBlanks(body, kWhiteSpace);
    if (text.empty()) return {};
    if (text.front() == '{' || text.front() == '[') {
        if (std::optional<std::string> reason = JsonReason(text).Read())
            return OneShortLine(*reason);
    }
    if (text.front() == '<') return OneShortLine(HtmlText(text));
    return OneShortLine(text);
}

// "HTTP 400: reason" (or just "HTTP 400"), or why no answer came.
std::string AnswerText(const HttpReply& reply) {
    if (reply.status == 0) {
        std::string why = OneShortLine(reply.transport_error);
        return why.empty() ? std::string("no answer") : why;
    }
    std::string text = "HTTP " + std::to_string(reply.status);
    const std::string reason = ServerReason(reply.body);
    if (!reason.empty()) text += ": " + reason;
    return text;
}

// Whether `word` stands in `text` as a word of its own, ignoring case.
bool MentionsWord(std::string_view text, std::string_view word) {
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        if (!SameIgnoringAsciiCase(text.substr(at, word.size()), word)) continue;
        const bool starts = at == 0 || !IsWordChar(text[at - 1]);
        const std::size_t end = at + word.size();
        const bool ends = end == text.size() || !IsWordChar(text[end]);
        if (starts && ends) return true;
    }
    return false;
}

bool IsSuccess(int status) {
    return status >= 200 && status < 300;
}
// 4xx answers other than a timeout and "too many requests" are about the request itself.
bool IsRefusal(int status) {
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// How InfluxQL wants the name written: bare when it is an identifier, else double-quoted.
std::string InfluxIdentifier(std::string_view name) {
    const bool bare = !name.empty() && !(name.front() >= '0' && name.front() <= '9') &&
                      std::ranges::all_of(name, IsWordChar);
    if (bare) return std::string(name);
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// A redirect the carrier did not follow (a POST is only taken on by a 307 or 308 to the same
// server): the server says where `key` should point, for every beacon alike.
DeliveryVerdict RedirectVerdict(const HttpReply& reply, SettingKey key) {
    const std::string location = OneShortLine(reply.Header("Location"));
    const std::string status = "HTTP " + std::to_string(reply.status);
    const std::string name(SettingName(key));
    if (location.empty())
        return {Delivery::SettingsError, status + ", a redirect without an address: check " + name,
                key};
    return {Delivery::SettingsError,
            status + " to " + location + ": if that is the server, set " + name + " = " + location,
            key};
}

std::string Named(SettingKey key) {
    return std::string(SettingName(key));
}

bool IsRedirect(int status) {
    return status >= 300 && status < 400;
}

bool Contains(std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
}

struct SettingsAdvice {
    std::string text;  // empty: none
    SettingKey key = SettingKey::InfluxUrl;
};

// What to change when InfluxDB refuses a write for what the settings say rather than for a
// point (its reason lower-cased); empty: it is about the points.
SettingsAdvice InfluxSettingsAdvice(std::string_view reason) {
    const std::string url = Named(SettingKey::InfluxUrl);
    // 1.x and 2.x words for a point they could not take; a line may name anything.
    if (reason.starts_with("partial write") || reason.starts_with("unable to parse '")) return {};
    if (Contains(reason, "database is required")) return {"add ?db=NAME to " + url};
    if (Contains(reason, "organization") || Contains(reason, "orgid"))
        return {"set org=ORG in " + url + " to your InfluxDB organization"};
    if (Contains(reason, "bucket"))
        return {"set bucket=BUCKET in " + url + " to a bucket of that organization"};
    if (Contains(reason, "authoriz") || Contains(reason, "authenticat") ||
        Contains(reason, "credentials") || Contains(reason, "token"))
        return {"check " + Named(SettingKey::InfluxToken), SettingKey::InfluxToken};
    return {};
}

std::string InfluxNotFound(const HttpReply& reply, std::string_view influx_url,
                           const std::string& answer) {
    const std::string_view path = influx_url.substr(0, influx_url.find_first_of("?#"));
    const std::string said = AsciiLowerCase(ServerReason(reply.body));
    if (path.ends_with("/api/v2/write")) {
        const std::string org = PercentDecoded(QueryParameter(influx_url, "org").value_or("ORG"));
        const std::string bucket =
            PercentDecoded(QueryParameter(influx_url, "bucket").value_or("BUCKET"));
        if (Contains(said, "organization"))
            return answer + ": set org= in " + Named(SettingKey::InfluxUrl) +
                   " to your InfluxDB organization";
        return answer + ": create the bucket (influx bucket create --org " + org + " --name " +
               bucket + ") or set bucket= in " + Named(SettingKey::InfluxUrl) +
               " to one that exists";
    }
    const std::string database = InfluxDatabase(influx_url);
    if (database.empty())
        return Named(SettingKey::InfluxUrl) + " names no database (" + answer +
               "): add ?db=NAME to it";
    std::string reason = "database \"" + database +
                         "\" not found: create it with CREATE DATABASE " +
                         InfluxIdentifier(database) + " (InfluxDB 3: influxdb3 create database " +
                         database + "; InfluxDB 2.x: write to /api/v2/write?org=ORG&bucket=BUCKET)";
    // Something else answered 404 (a wrong path, a proxy): its words help find out what.
    if (!MentionsWord(reply.body, "database")) reason += " (" + answer + ")";
    return reason;
}

}  // namespace

DeliveryVerdict JudgeSatnogsReply(const HttpReply& reply) {
    if (IsSuccess(reply.status)) return {Delivery::Delivered, {}};
    if (IsRedirect(reply.status)) return RedirectVerdict(reply, SettingKey::SatnogsUrl);
    const std::string answer = AnswerText(reply);
    if (reply.status == 400) {
        // A complaint about the station's fields would refuse every beacon alike.
        constexpr std::array<std::string_view, 4> kStationFields = {"source", "latitude",
                                                                    "longitude", "locator"};
        const bool about_station = std::ranges::any_of(kStationFields, [&](std::string_view field) {
            return MentionsWord(reply.body, field);
        });
        if (about_station)
            return {Delivery::SettingsError,
                    answer + " (check " + Named(SettingKey::StationCallsign) +
                        " and the station's position)",
                    SettingKey::StationCallsign};
    }
    // The telemetry endpoint takes beacons from anyone: a login wanted, or no such page, means
    // the address is another one.
    if (reply.status == 401 || reply.status == 403 || reply.status == 404)
        return {Delivery::SettingsError,
                answer + " (check " + Named(SettingKey::SatnogsUrl) +
                    "; the SatNOGS DB takes telemetry at " + std::string(kDefaultSatnogsUrl) + ")",
                SettingKey::SatnogsUrl};
    if (IsRefusal(reply.status)) return {Delivery::Rejected, answer};
    return {Delivery::Transient, answer};
}

DeliveryVerdict JudgeInfluxReply(const HttpReply& reply, std::string_view influx_url) {
    if (IsSuccess(reply.status)) return {Delivery::Delivered, {}};
    if (IsRedirect(reply.status)) return RedirectVerdict(reply, SettingKey::InfluxUrl);
    const std::string answer = AnswerText(reply);
    if (reply.status == 401 || reply.status == 403)
        return {
            Delivery::SettingsError,
            "InfluxDB refused the token (" + answer + "): check " + Named(SettingKey::InfluxToken),
            SettingKey::InfluxToken};
    if (reply.status == 404)
        return {Delivery::SettingsError, InfluxNotFound(reply, influx_url, answer),
                SettingKey::InfluxUrl};
    if (reply.status == 400) {
        const SettingsAdvice advice =
            InfluxSettingsAdvice(AsciiLowerCase(ServerReason(reply.body)));
        if (!advice.text.empty())
            return {Delivery::SettingsError, answer + ": " + advice.text, advice.key};
    }
    if (IsRefusal(reply.status)) return {Delivery::Rejected, answer};
    return {Delivery::Transient, answer};
}

}  // namespace okris
