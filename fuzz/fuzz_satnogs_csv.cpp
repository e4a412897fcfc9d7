// SatNOGS export text through the import the window and okris-cli use: lines, reception time,
// hex frame, workspace and the beacon decoder.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_support.h"
#include "model/session.h"
#include "readers/satnogs_csv.h"

namespace {

std::vector<std::string_view> ReferenceLines(std::string_view text) {
    std::vector<std::string_view> lines;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    auto strip_cr = [](std::string_view s) {
        return s.ends_with('\r') ? s.substr(0, s.size() - 1) : s;
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        lines.push_back(strip_cr(text.substr(start, i - start)));
        start = i + 1;
    }
    const std::string_view rest = strip_cr(text.substr(start));
    if (!rest.empty()) lines.push_back(rest);
    return lines;
}

// One byte from a pair of characters: leading hex digits, where "0x" and "&h" are bare prefixes.
std::uint8_t PairValue(std::string_view pair) {
    if (pair == "0x" || pair == "0X" || pair == "&h" || pair == "&H") return 0;
    int value = 0;
    for (char c : pair) {
        const int d = okris::fuzz::DigitValue(c);
        if (d < 0) break;
        value = value * 16 + d;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = okris::SplitSatnogsLines(text);
    OKRIS_FUZZ_CHECK(lines == ReferenceLines(text));

    std::int64_t beacons = 0;
    for (std::string_view line : lines) {
        const okris::SatnogsLine parsed = okris::ParseSatnogsLine(line);
        OKRIS_FUZZ_CHECK(parsed.time == line.substr(0, 19));
        OKRIS_FUZZ_CHECK(parsed.hex.find('|') == std::string_view::npos);
        if (line.size() > 20)
            OKRIS_FUZZ_CHECK(line.substr(20).starts_with(parsed.hex));
        else
            OKRIS_FUZZ_CHECK(parsed.hex.empty());
        const std::int64_t length = okris::SatnogsFrameLength(parsed.hex.size());
        // Half the digits, a half going to the even neighbour.
        OKRIS_FUZZ_CHECK(length ==
                         static_cast<std::int64_t>(std::nearbyint(parsed.hex.size() / 2.0)));
        if (length >= okris::kMinSatnogsBeaconLength) ++beacons;
    }

    // A fresh session per input, so a finding reproduces from its input alone.
    okris::Session session;
    const std::int64_t before = session.store.RecordCount();
    okris::ReadSummary summary;
    std::vector<std::uint64_t> progress_done;
    okris::ReadSatnogsText(session, text, summary, [&](std::uint64_t done, std::uint64_t total) {
        OKRIS_FUZZ_CHECK(total == lines.size());
        progress_done.push_back(done);
    });

    OKRIS_FUZZ_CHECK(session.store.RecordCount() - before == beacons);
    OKRIS_FUZZ_CHECK(summary.beacons == beacons);
    OKRIS_FUZZ_CHECK(summary.frames == static_cast<std::int64_t>(lines.size()));
    // Every kSatnogsProgressLines lines from the first on, then once at the end.
    OKRIS_FUZZ_CHECK(progress_done.size() == (lines.size() + okris::kSatnogsProgressLines - 1) /
                                                     okris::kSatnogsProgressLines +
                                                 1);
    OKRIS_FUZZ_CHECK(progress_done.back() == lines.size());
    if (lines.empty()) return 0;

    // Lines are handled last to first, so the workspace ends with the first line.
    const okris::FrameWorkspace& ws = session.workspace;
    const okris::SatnogsLine first = okris::ParseSatnogsLine(lines.front());
    OKRIS_FUZZ_CHECK(session.display.record_counter == "0");
    OKRIS_FUZZ_CHECK(ws.CaptureTimeText == first.time);
    OKRIS_FUZZ_CHECK(ws.FrameLength == okris::SatnogsFrameLength(first.hex.size()));
    const auto stored = static_cast<std::size_t>(std::min<std::int64_t>(ws.FrameLength, 512));
    std::string hex_text = "00 00 ";
    for (std::size_t i = 1; i <= stored; ++i) {
        const std::uint8_t byte = PairValue(first.hex.substr(2 * (i - 1), 2));
        OKRIS_FUZZ_CHECK(ws.FrameBuffer[i] == byte);
        okris::AppendHexByte2(hex_text, byte);
        hex_text.push_back(' ');
    }
    OKRIS_FUZZ_CHECK(ws.FrameHexText() == hex_text);
    return 0;
}
