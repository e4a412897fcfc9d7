// A SatNOGS export file written from frames downloaded from the SatNOGS DB, in the web export's
// form and order: "YYYY-MM-DD HH:MM:SS|HEX" lines ending in LF,
// newest first. Extending a file keeps what it holds and adds only frames it lacks; two frames are
// the same when their second and hex (ignoring case) are.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace okris {

struct DownloadedFrame {
    std::chrono::sys_seconds time{};
    std::string hex;  // uppercase
};

// "2021-03-15T13:14:04.940Z", "2021-03-15T13:14:04Z", "2021-03-15T13:14:04+00:00" and the like
// (the DB's forms), truncated to the second; nothing for other text.
std::optional<std::chrono::sys_seconds> ParseDbTimestamp(std::string_view text);

// The URL of rel="next" in an RFC 8288 Link header, or empty.
std::string NextLink(std::string_view link_header);

// The frames an export file holds (any order); empty when it does not exist. False with `error`
// set when it exists but cannot be read.
bool ReadExportFrames(const std::filesystem::path& path, std::vector<DownloadedFrame>& frames,
                      std::string& error);

// The newest second in `frames`, or nothing.
std::optional<std::chrono::sys_seconds> NewestTime(std::span<const DownloadedFrame> frames);

// `held` and `downloaded` together without doubles, newest first (frames of one second in the
// order they were held, then downloaded).
std::vector<DownloadedFrame> MergeFrames(std::span<const DownloadedFrame> held,
                                         std::span<const DownloadedFrame> downloaded);

// Writes the file whole (atomically: a failure leaves the old file); false with `error` set.
bool WriteExportFile(const std::filesystem::path& path, std::span<const DownloadedFrame> frames,
                     std::string& error);

}  // namespace okris
