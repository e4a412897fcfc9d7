#include "readers/kiss_reader.h"

#include <algorithm>
#include <chrono>

#include "model/beacon_decoder.h"
#include "readers/input_file.h"

namespace okris {
namespace {

// The last day the 19-character form "YYYY-MM-DD hh:mm:ss" can hold, in days since 1970-01-01.
constexpr std::uint64_t kLastFourDigitDay = static_cast<std::uint64_t>(
    std::chrono::sys_days{std::chrono::year{9999} / 12 / 31}.time_since_epoch().count());

void AppendDigits(std::string& out, std::uint64_t v, int width) {
    char buf[4];
    for (int k = width - 1; k >= 0; --k, v /= 10) buf[k] = static_cast<char>('0' + v % 10);
    out.append(buf, static_cast<std::size_t>(width));
}

}  // namespace

std::vector<std::vector<std::uint8_t>> SplitKissFrames(std::span<const std::uint8_t> bytes) {
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> scratch;
    ForEachKissFrame(bytes, scratch, [&](std::span<const std::uint8_t> frame) {
        frames.emplace_back(frame.begin(), frame.end());
    });
    return frames;
}

std::optional<std::string> BinaryCaptureTime(std::span<const std::uint8_t> payload) {
    if (payload.size() != 8) return std::nullopt;
    if (std::none_of(payload.begin(), payload.end(), [](std::uint8_t b) { return b < 0x20; }))
        return std::nullopt;
    std::uint64_t ms = 0;
    for (std::uint8_t b : payload) ms = ms << 8 | b;
    const std::uint64_t seconds = ms / 1000;
    const std::uint64_t day_number = seconds / 86400;
    if (day_number > kLastFourDigitDay) return std::nullopt;
    const std::chrono::year_month_day date{
        std::chrono::sys_days{std::chrono::days{static_cast<std::int64_t>(day_number)}}};
    const std::uint64_t in_day = seconds % 86400;
    std::string text;
    text.reserve(kCaptureTimeLength);
    AppendDigits(text, static_cast<std::uint64_t>(static_cast<int>(date.year())), 4);
    text.push_back('-');
    AppendDigits(text, static_cast<unsigned>(date.month()), 2);
    text.push_back('-');
    AppendDigits(text, static_cast<unsigned>(date.day()), 2);
    text.push_back(' ');
    AppendDigits(text, in_day / 3600, 2);
    text.push_back(':');
    AppendDigits(text, in_day / 60 % 60, 2);
    text.push_back(':');
    AppendDigits(text, in_day % 60, 2);
    return text;
}

void TakeCaptureTime(Session& session) {
    FrameWorkspace& ws = session.workspace;
    const auto payload_length =
        static_cast<std::size_t>(std::clamp<std::int64_t>(ws.FrameLength - 1, 0, 512));
    const std::span<const std::uint8_t> payload(ws.FrameBuffer.data() + 1, payload_length);
    if (auto binary = BinaryCaptureTime(payload)) {
        ws.CaptureTimeText = std::move(*binary);
        return;
    }
    const std::size_t n = std::min(payload.size(), kCaptureTimeLength);
    ws.CaptureTimeText.assign(reinterpret_cast<const char*>(payload.data()), n);
}

void HandleKissFrame(Session& session, std::span<const std::uint8_t> frame, ReadSummary& summary) {
    FrameWorkspace& ws = session.workspace;
    ws.LoadKissFrame(frame);
    ++summary.frames;
    if (ws.FrameBuffer[0] == kTimestampFrameType) {
        ++summary.timestamp_frames;
        TakeCaptureTime(session);
    } else if (ws.FrameLength >= kMinBeaconFrameLength) {
        ++summary.beacons;
        DecodeBeacon(session);
    }
}

void ReadKissBytes(Session& session, std::span<const std::uint8_t> bytes, ReadSummary& summary,
                   std::vector<std::uint8_t>& scratch) {
    ForEachKissFrame(bytes, scratch, [&](std::span<const std::uint8_t> frame) {
        HandleKissFrame(session, frame, summary);
    });
}

ReadSummary ReadKissFile(Session& session, const std::string& path, UiHost& host) {
    return ReadInputFile(session, path, host,
                         [&](std::span<const std::uint8_t> bytes, ReadSummary& summary) {
                             std::vector<std::uint8_t> scratch;
                             ReadKissBytes(session, bytes, summary, scratch);
                         });
}

}  // namespace okris
