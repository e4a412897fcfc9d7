// KISS capture bytes through the reader the window and okris-cli use: split, unstuff, workspace,
// timestamp frames and the beacon decoder; and the same stream cut into pieces gives the same
// frames.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_support.h"
#include "model/beacon_decoder.h"
#include "model/session.h"
#include "readers/kiss_deframer.h"
#include "readers/kiss_framing.h"
#include "readers/kiss_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The pieces a capture is cut into: every non-empty run of bytes that a FEND closes.
std::vector<std::span<const std::uint8_t>> PiecesBeforeLastFend(std::span<const std::uint8_t> in) {
    std::vector<std::span<const std::uint8_t>> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != okris::kFend) continue;
        if (i > start) pieces.push_back(in.subspan(start, i - start));
        start = i + 1;
    }
    return pieces;
}

// Written from the reading rules on their own, to compare the reader's single pass against.
Bytes UnstuffPiece(std::span<const std::uint8_t> piece) {
    Bytes out;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == okris::kFesc && i + 1 < piece.size()) {
            if (piece[i + 1] == okris::kTfend) {
                out.push_back(okris::kFend);
                ++i;
                continue;
            }
            if (piece[i + 1] == okris::kTfesc) {
                out.push_back(okris::kFesc);
                ++i;
                continue;
            }
        }
        out.push_back(piece[i]);
    }
    return out;
}

// A FESC that does not start DB DC or DB DD.
bool HasStrayFesc(std::span<const std::uint8_t> piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] != okris::kFesc) continue;
        if (i + 1 == piece.size()) return true;
        if (piece[i + 1] != okris::kTfend && piece[i + 1] != okris::kTfesc) return true;
        ++i;
    }
    return false;
}

std::string HexText(std::span<const std::uint8_t> frame) {
    std::string out;
    for (std::uint8_t b : frame) {
        okris::AppendHexByte2(out, b);
        out.push_back(' ');
    }
    return out;
}

// The frames of `input` fed to one deframer in pieces of the given lengths (cycled).
std::vector<Bytes> FramesInPieces(std::span<const std::uint8_t> input,
                                  std::span<const std::size_t> lengths) {
    std::vector<Bytes> frames;
    okris::KissDeframer deframer;
    for (std::size_t at = 0, k = 0; at < input.size(); ++k) {
        const std::size_t n = std::min(lengths[k % lengths.size()], input.size() - at);
        deframer.Push(input.subspan(at, n), [&](std::span<const std::uint8_t> frame) {
            frames.emplace_back(frame.begin(), frame.end());
        });
        at += n;
    }
    return frames;
}

bool IsBeacon(const Bytes& frame) {
    return static_cast<std::int64_t>(frame.size()) >= okris::kMinBeaconFrameLength &&
           frame[0] != okris::kTimestampFrameType;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto pieces = PiecesBeforeLastFend(input);
    const std::vector<Bytes> frames = okris::SplitKissFrames(input);

    OKRIS_FUZZ_CHECK(frames.size() == pieces.size());

    // Where the stream is cut cannot change its frames: byte by byte, and in pieces whose lengths
    // the input's own bytes choose (so the fuzzer steers the cuts onto escapes and FENDs).
    const std::size_t one[] = {1};
    OKRIS_FUZZ_CHECK(FramesInPieces(input, one) == frames);
    std::vector<std::size_t> lengths;
    for (std::size_t k = 0; k < std::min<std::size_t>(size, 16); ++k)
        lengths.push_back(1 + data[size - 1 - k] % 23);
    if (!lengths.empty()) OKRIS_FUZZ_CHECK(FramesInPieces(input, lengths) == frames);
    std::int64_t beacons = 0;
    const Bytes* last_beacon = nullptr;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const Bytes& frame = frames[k];
        OKRIS_FUZZ_CHECK(!frame.empty());
        OKRIS_FUZZ_CHECK(frame.size() <= pieces[k].size());
        OKRIS_FUZZ_CHECK(frame == UnstuffPiece(pieces[k]));
        if (!HasStrayFesc(pieces[k])) {
            Bytes restuffed;
            okris::AppendKissFrame(restuffed, frame);
            OKRIS_FUZZ_CHECK(restuffed.size() == pieces[k].size() + 2);
            OKRIS_FUZZ_CHECK(std::equal(pieces[k].begin(), pieces[k].end(), restuffed.begin() + 1));
        }
        if (IsBeacon(frame)) {
            ++beacons;
            last_beacon = &frame;
        }
    }

    // A fresh session per input, so a finding reproduces from its input alone.
    okris::Session session;
    const std::int64_t before = session.store.RecordCount();
    okris::ReadSummary summary;
    okris::ReadKissBytes(session, input, summary);

    OKRIS_FUZZ_CHECK(session.store.RecordCount() - before == beacons);
    OKRIS_FUZZ_CHECK(summary.frames == static_cast<std::int64_t>(frames.size()));
    OKRIS_FUZZ_CHECK(summary.beacons == beacons);
    OKRIS_FUZZ_CHECK(session.workspace.CaptureTimeText.size() <= okris::kCaptureTimeLength);

    const okris::FrameWorkspace& ws = session.workspace;
    if (!frames.empty()) {
        const Bytes& last = frames.back();
        OKRIS_FUZZ_CHECK(ws.FrameLength == static_cast<std::int64_t>(last.size()));
        OKRIS_FUZZ_CHECK(ws.FrameHexText() == HexText(last));
        const std::size_t stored = std::min(last.size(), okris::kFrameCells);
        OKRIS_FUZZ_CHECK(std::equal(last.begin(),
                                    last.begin() + static_cast<std::ptrdiff_t>(stored),
                                    ws.FrameBuffer.begin()));
    }
    if (last_beacon != nullptr) {
        // A beacon covers every cell the decoder reads, so its record depends on it alone.
        okris::FrameCells cells{};
        std::copy_n(last_beacon->begin(), std::min(last_beacon->size(), cells.size()),
                    cells.begin());
        const std::int64_t last = session.store.RecordCount();
        for (okris::ChannelIndex i = 0; i < okris::kChannelCount; ++i)
            OKRIS_FUZZ_CHECK(session.store.Value(last, i) == okris::DecodeChannel(cells, i));
    }
    return 0;
}
