/*
 * Turns SatNOGS database timestamps into UTC seconds, picks the rel="next" URL out of an HTTP Link
 * header, and keeps a local export file of downloaded frames as lines of reception time, a bar and
 * uppercase hex. ReadExportFrames loads that file, treating a missing one as empty and rejecting
 * the whole file over any unreadable line. MergeFrames combines held frames with downloaded ones,
 * dropping repeats and ordering newest first, and WriteExportFile replaces the file with the
 * result. NewestTime gives the latest time of a list, or nothing for an empty one.
 */
#include "forward/satnogs_export_file.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "export/atomic_file_writer.h"
#include "model/file_bytes.h"
#include "model/utc_time_argument.h"
#include "readers/satnogs_csv.h"
#include "text/ascii_text.h"

namespace okris {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// "Z", "+hh:mm", "+hhmm" or "+hh" (or "-"): the offset from UTC; empty text is UTC too.
std::optional<std::chrono::minutes> ZoneOffset(std::string_view zone) {
    // Empty text, Z or z mean UTC. Otherwise a sign must be followed by two or four digits, with
    // at most one colon and only right after the hours: "+05:30" collects "0530", giving 5 h 30
    // min, so 330 minutes, while "+5:30" fails at the colon.
    if (zone.empty() || zone == "Z" || zone == "z") return std::chrono::minutes{0};
    if (zone.front() != '+' && zone.front() != '-') return std::nullopt;
    const int sign = zone.front() == '-' ? -1 : 1;
    zone.remove_prefix(1);
    std::string digits;
    for (char c : zone) {
        if (IsDigit(c))
            digits.push_back(c);
        else if (c != ':' || digits.size() != 2)
            return std::nullopt;
    }
    if (digits.size() != 2 && digits.size() != 4) return std::nullopt;
    const int hours = (digits[0] - '0') * 10 + (digits[1] - '0');
    const int minutes = digits.size() == 4 ? (digits[2] - '0') * 10 + (digits[3] - '0') : 0;
    if (hours > 23 || minutes > 59) return std::nullopt;
    return std::chrono::minutes{sign * (hours * 60 + minutes)};
}

using FrameKey = std::pair<std::chrono::sys_seconds::rep, std::string>;

FrameKey KeyOf(const DownloadedFrame& frame) {
    // Two frames match when they share a reception second and their hex agrees ignoring ASCII
    // case.
    return {frame.time.time_since_epoch().count(), AsciiUpperCase(frame.hex)};
}

}  // namespace

std::optional<std::chrono::sys_seconds> ParseDbTimestamp(std::string_view text) {
    // The first 19 characters must be the date and time, with T, t or a blank between them; the
    // separator becomes a blank so ParseReceptionTime reads them in its own form.
    if (text.size() < 19 || (text[10] != 'T' && text[10] != 't' && text[10] != ' '))
        return std::nullopt;
    std::string reception(text.substr(0, 19));
    reception[10] = ' ';
    const std::optional<std::chrono::sys_seconds> local = ParseReceptionTime(reception);
    if (!local) return std::nullopt;
    std::string_view rest = text.substr(19);
    // A fraction of a second needs at least one digit and is dropped, so the result is truncated
    // to the whole second.
    if (rest.starts_with('.')) {
        rest.remove_prefix(1);
        const auto digits = std::ranges::find_if_not(rest, IsDigit) - rest.begin();
        if (digits == 0) return std::nullopt;
        rest.remove_prefix(static_cast<std::size_t>(digits));
    }
    const std::optional<std::chrono::minutes> offset = ZoneOffset(rest);
    if (!offset) return std::nullopt;
    // The offset is how far local time runs ahead of UTC, so it is subtracted: 12:00:00+02:00
    // becomes 10:00:00 UTC.
    return *local - *offset;
}

std::string NextLink(std::string_view header) {
    // Link: <url>; rel="next"; title="x", <url2>; rel=prev
    std::size_t at = 0;
    const auto skip_blanks = [&] {
        while (at < header.size() && IsBlank(header[at])) ++at;
    };
    // Walks the comma-separated links; anything other than a <url> where a link should start ends
    // the search with an empty result.
    while (at < header.size()) {
        skip_blanks();
        if (at < header.size() && header[at] == ',') {
            ++at;
            continue;
        }
        if (at >= header.size() || header[at] != '<') break;
        const auto close = header.find('>', at);
        if (close == std::string_view::npos) break;
        const std::string_view url = header.substr(at + 1, close - at - 1);
        at = close + 1;
        bool next = false;
        for (skip_blanks(); at < header.size() && header[at] == ';'; skip_blanks()) {
            ++at;
            skip_blanks();
            const std::size_t name_start = at;
            // A parameter name ends at =, a semicolon, a comma or a blank; a parameter without =
            // keeps an empty value.
            while (at < header.size() && header[at] != '=' && header[at] != ';' &&
                   header[at] != ',' && !IsBlank(header[at]))
                ++at;
            const std::string_view name = header.substr(name_start, at - name_start);
            skip_blanks();
            std::string value;
            if (at < header.size() && header[at] == '=') {
                ++at;
                skip_blanks();
                if (at < header.size() && header[at] == '"') {
                    // Inside quotes a backslash escapes the next character: the backslash is
                    // dropped and that character kept as is.
                    for (++at; at < header.size() && header[at] != '"'; ++at) {
                        if (header[at] == '\\' && at + 1 < header.size()) ++at;
                        value.push_back(header[at]);
                    }
                    ++at;  // the closing quote
                } else {
                    while (at < header.size() && header[at] != ';' && header[at] != ',' &&
                           !IsBlank(header[at]))
                        value.push_back(header[at++]);
                }
            }
            if (!SameIgnoringAsciiCase(name, "rel")) continue;
            // rel may list several relations: rel="next last".
            std::string_view relations = value;
            while (!relations.empty()) {
                const auto blank = relations.find(' ');
                // Each space-separated relation is compared ignoring case, so rel="next last" and
                // rel=NEXT both mark the link; the first link so marked is returned.
                if (SameIgnoringAsciiCase(relations.substr(0, blank), "next")) next = true;
                if (blank == std::string_view::npos) break;
                relations.remove_prefix(blank + 1);
            }
        }
        if (next) return std::string(url);
    }
    return {};
}

bool ReadExportFrames(const std::filesystem::path& path, std::vector<DownloadedFrame>& frames,
                      std::string& error) {
    frames.clear();
    std::error_code exists_error;
    // Only a file known not to exist counts as empty; when existence cannot be checked, reading is
    // still attempted and its error reported.
    if (!std::filesystem::exists(path, exists_error) && !exists_error) return true;
    const FileBytes file = ReadWholeFile(path.string());
    if (!file.ok) {
        error = file.error;
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()),
                                file.bytes.size());
    const std::vector<std::string_view> lines = SplitSatnogsLines(text);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // Blank lines are skipped but still counted, so the line number in an error matches the
        // file.
        if (lines[k].find_first_not_of(" \t") == std::string_view::npos) continue;
        const SatnogsLine line = ParseSatnogsLine(lines[k]);
        const std::optional<std::chrono::sys_seconds> time = ParseReceptionTime(line.time);
        // Rewriting the file without a line we cannot read would lose it: stop instead.
        if (!time) {
            error = path.string() + ": line " + std::to_string(k + 1) +
                    " does not start with a reception time (YYYY-MM-DD hh:mm:ss)";
            frames.clear();
            return false;
        }
        frames.push_back({*time, AsciiUpperCase(line.hex)});
    }
    return true;
}

std::optional<std::chrono::sys_seconds> NewestTime(std::span<const DownloadedFrame> frames) {
    if (frames.empty()) return std::nullopt;
    return std::ranges::max_element(frames, {}, &DownloadedFrame::time)->time;
}

std::vector<DownloadedFrame> MergeFrames(std::span<const DownloadedFrame> held,
                                         std::span<const DownloadedFrame> downloaded) {
    std::vector<DownloadedFrame> merged;
    merged.reserve(held.size() + downloaded.size());
    std::set<FrameKey> seen;
    for (const auto frames : {held, downloaded}) {
        for (const DownloadedFrame& frame : frames) {
            FrameKey key = KeyOf(frame);
            // Held frames are visited first, so on a repeat the held frame is kept and the
            // downloaded one dropped; the stored hex is the uppercased key.
            if (!seen.insert(key).second) continue;
            merged.push_back({frame.time, std::move(key.second)});
        }
    }
    // The sort is stable and newest first, so frames of the same second keep
    // held-before-downloaded and their input order.
    std::ranges::stable_sort(merged, std::ranges::greater{}, &DownloadedFrame::time);
    return merged;
}

bool WriteExportFile(const std::filesystem::path& path, std::span<const DownloadedFrame> frames,
                     std::string& error) {
    std::string text;
    text.reserve(frames.size() * 560);
    // Each frame becomes one line: its reception time text, a bar, then its hex.
    for (const DownloadedFrame& frame : frames) {
        text += ReceptionTimeText(frame.time);
        text += '|';
        text += frame.hex;
        text += '\n';
    }
    return WriteFileAtomically(path.string(), text, error);
}

}  // namespace okris
