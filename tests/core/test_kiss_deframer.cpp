// The incremental KISS deframer: frames do not depend on where the byte stream is cut, and an
// optional length cap drops a frame whole and resynchronises at the next FEND.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "readers/kiss_deframer.h"
#include "readers/kiss_reader.h"

namespace okris {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds the pieces in order to one deframer, so any state left at the end of one piece carries
// into the next. Each frame the callback receives is copied into its own vector inside the
// callback.
std::vector<Bytes> PushAll(KissDeframer& deframer, const std::vector<Bytes>& pieces) {
    std::vector<Bytes> frames;
    for (const Bytes& piece : pieces)
        deframer.Push(piece, [&](std::span<const std::uint8_t> frame) {
            frames.emplace_back(frame.begin(), frame.end());
        });
    return frames;
}

struct PiecesCase {
    const char* name;
    std::vector<Bytes> pieces;
    // The frames expected from the pieces once joined, already unstuffed, with no FEND bytes.
    std::vector<Bytes> frames;
};

class KissDeframerPiecesTest : public testing::TestWithParam<PiecesCase> {};

// Checks three things. The frames streamed piece by piece are right, FrameCount equals their
// number, and the one-shot SplitKissFrames on the joined bytes gives the same frames, so the two
// readers agree.
TEST_P(KissDeframerPiecesTest, GivesTheFramesOfTheJoinedBytes) {
    KissDeframer deframer;
    EXPECT_EQ(PushAll(deframer, GetParam().pieces), GetParam().frames);
    EXPECT_EQ(deframer.FrameCount(), static_cast<std::int64_t>(GetParam().frames.size()));
    Bytes joined;
    for (const Bytes& piece : GetParam().pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    EXPECT_EQ(SplitKissFrames(joined), GetParam().frames);
}

// Each case cuts a stream at an awkward spot. In EscapedFendSplit a DB ends one read and its DC
// starts the next, and the pair must still become one C0. In FescSplitBeforeOtherByte the DB is
// kept because 41 follows it. Runs of FEND split across reads give no empty frames. The 01 before
// the first FEND is a frame, while 02 03 with no closing FEND give none.
INSTANTIATE_TEST_SUITE_P(
    Splits, KissDeframerPiecesTest,
    testing::Values(
        PiecesCase{"FrameAcrossTwoReads", {{0xC0, 0x01, 0x02}, {0x03, 0xC0}}, {{0x01, 0x02, 0x03}}},
        PiecesCase{"FrameAcrossManyReads", {{0xC0}, {0x01}, {}, {0x02}, {0xC0}}, {{0x01, 0x02}}},
        PiecesCase{"SeveralFramesInOneRead",
                   {{0xC0, 0x01, 0xC0, 0x02, 0x03, 0xC0, 0x04, 0xC0}},
                   {{0x01}, {0x02, 0x03}, {0x04}}},
        PiecesCase{"EscapedFendSplit", {{0xC0, 0xDB}, {0xDC, 0xC0}}, {{0xC0}}},
        PiecesCase{
            "EscapedFescSplit", {{0xC0, 0x01, 0xDB}, {0xDD, 0x02, 0xC0}}, {{0x01, 0xDB, 0x02}}},
        PiecesCase{"FescSplitBeforeOtherByte", {{0xC0, 0xDB}, {0x41, 0xC0}}, {{0xDB, 0x41}}},
        PiecesCase{"FescSplitBeforeFend", {{0xC0, 0x01, 0xDB}, {0xC0}}, {{0x01, 0xDB}}},
        PiecesCase{"FescSplitBeforeEscape", {{0xC0, 0xDB}, {0xDB, 0xDC, 0xC0}}, {{0xDB, 0xC0}}},
        PiecesCase{"FendRunsAcrossReads",
                   {{0xC0, 0xC0}, {0xC0}, {0x01, 0xC0}, {0xC0, 0xC0, 0x02}, {0xC0}},
                   {{0x01}, {0x02}}},
        PiecesCase{"UnclosedBytesGiveNoFrame", {{0x01, 0xC0, 0x02}, {0x03}}, {{0x01}}},
        PiecesCase{"PlainRunSplitInsideAWord",
                   {{0xC0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11, 12, 13}, {14, 0xC0}},
                   {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KissDeframer, EveryCutOfARandomStreamGivesTheWholeStreamsFrames) {
    // The fixed seed makes every round repeatable, so a failing round and cut can be replayed from
    // the message.
    std::mt19937 random(5);
    constexpr std::uint8_t kSpecial[] = {0xC0, 0xDB, 0xDC, 0xDD};
    for (int round = 0; round < 40; ++round) {
        Bytes input(random() % 120);
        for (auto& b : input)
            b = random() % 4 == 0 ? kSpecial[random() % 4] : static_cast<std::uint8_t>(random());
        const auto whole = SplitKissFrames(input);
        // The cut runs up to and including input.size(), so an empty first piece and an empty
        // second piece are both tried.
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            KissDeframer deframer;
            const std::vector<Bytes> pieces = {Bytes(input.begin(), input.begin() + cut),
                                               Bytes(input.begin() + cut, input.end())};
            ASSERT_EQ(PushAll(deframer, pieces), whole) << "round " << round << " cut " << cut;
        }
        // A one-byte piece per byte is the hardest split: every escape pair and every FEND falls
        // across a Push.
        std::vector<Bytes> single_bytes;
        for (std::uint8_t b : input) single_bytes.push_back({b});
        KissDeframer byte_by_byte;
        ASSERT_EQ(PushAll(byte_by_byte, single_bytes), whole) << "round " << round;
    }
}

// With a cap of 4, the twelve plain bytes pass the cap, and the deframer drops that frame and
// everything up to the FEND that opens the second piece. Then 21 to 24, exactly 4 bytes, is kept,
// since reaching the cap is allowed. FrameCount is 2, so the dropped frame is not counted as a
// frame.
TEST(KissDeframer, FrameOverTheCapIsDroppedAndReadingResumesAfterTheNextFend) {
    KissDeframer deframer(4);
    const Bytes long_frame = {0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xDB, 0xDC};
    const std::vector<Bytes> frames =
        PushAll(deframer, {long_frame, {0xC0, 0x21, 0x22, 0x23, 0x24, 0xC0, 0x31, 0xC0}});
    EXPECT_EQ(frames, (std::vector<Bytes>{{0x21, 0x22, 0x23, 0x24}, {0x31}}));
    EXPECT_EQ(deframer.DroppedFrameCount(), 1);
    EXPECT_EQ(deframer.FrameCount(), 2);
}

TEST(KissDeframer, CapCountsUnstuffedBytes) {
    // The cap is 2. DB DC becomes C0 and DB DD becomes DB, giving two bytes, which equals the cap,
    // so nothing is dropped.
    KissDeframer deframer(2);
    // Four stuffed bytes, two unstuffed: within the cap.
    EXPECT_EQ(PushAll(deframer, {{0xC0, 0xDB, 0xDC, 0xDB, 0xDD, 0xC0}}),
              (std::vector<Bytes>{{0xC0, 0xDB}}));
    EXPECT_EQ(deframer.DroppedFrameCount(), 0);
}

TEST(KissDeframer, ResetForgetsTheFrameInProgress) {
    KissDeframer deframer;
    PushAll(deframer, {{0xC0, 0x01, 0x02, 0xDB}});
    // The pending length is 2 for 01 02. The trailing DB is still waiting for its partner and is
    // not counted.
    EXPECT_EQ(deframer.PendingLength(), 2u);
    deframer.Reset();
    // After Reset the DC is read as a plain byte rather than the end of an escape. Because bytes
    // before the first FEND form a frame, the result is DC 03.
    EXPECT_EQ(PushAll(deframer, {{0xDC, 0x03, 0xC0}}), (std::vector<Bytes>{{0xDC, 0x03}}));
}

TEST(KissDeframer, ResetWhileDroppingCountsTheDroppedFrameOnce) {
    KissDeframer deframer(4);
    // Six bytes after the FEND pass the cap of 4, so the deframer is in its dropping state when
    // Reset is called.
    PushAll(deframer, {{0xC0, 1, 2, 3, 4, 5, 6}});
    ASSERT_TRUE(deframer.Dropping());
    deframer.Reset();
    EXPECT_FALSE(deframer.Dropping());
    EXPECT_EQ(deframer.DroppedFrameCount(), 1);
    EXPECT_EQ(PushAll(deframer, {{7, 0xC0}}), (std::vector<Bytes>{{7}}));
    // The byte 7 closed by a FEND is a normal frame after Reset, and the drop count stays at 1
    // rather than counting the abandoned frame a second time.
    EXPECT_EQ(deframer.DroppedFrameCount(), 1);
}

}  // namespace
}  // namespace okris
