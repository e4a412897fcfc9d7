// The HDLC deframer on bit streams built piece by piece: flags, stuffed frames, aborts, broken
// CRCs, the length limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/frame_check.h"
#include "audio/hdlc_deframer.h"
#include "hdlc_bits.h"
#include "test_signal.h"

namespace okris::audio {
namespace {

using Bits = std::vector<std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

void Append(Bits& bits, const Bits& more) {
    bits.insert(bits.end(), more.begin(), more.end());
}

Bits FrameWithFlags(const Bytes& frame, int before = 2, int after = 1) {
    return modulation::HdlcBits(frame, before, after);
}

Bytes StuffingHeavy() {
    Bytes frame = test::BeaconFrame(16, 1);
    frame.insert(frame.end(), 40, 0xFF);  // a 0 stuffed after every five 1s
    frame.insert(frame.end(), 10, 0x7E);  // flag-looking bytes inside the frame
    return frame;
}

struct DeframerCase {
    std::string name;
    Bits bits;
    std::vector<Bytes> frames;  // expected, in order, CRC holding
    int broken = 0;             // stretches long enough to be a frame whose CRC fails
};

std::vector<DeframerCase> Cases() {
    std::vector<DeframerCase> cases;
    const Bytes beacon = test::BeaconFrame(40, 2);
    cases.push_back({"one_frame", FrameWithFlags(beacon), {beacon}, 0});
    cases.push_back({"stuffing", FrameWithFlags(StuffingHeavy()), {StuffingHeavy()}, 0});
    {
        // The closing flag of one frame opens the next.
        const Bytes second = test::BeaconFrame(30, 3);
        Bits bits = FrameWithFlags(beacon, 3, 0);
        Append(bits, FrameWithFlags(second, 1, 1));
        cases.push_back({"shared_flag", bits, {beacon, second}, 0});
    }
    {
        // Seven 1s end a frame without a flag: nothing until the next flag opens one.
        Bits bits = FrameWithFlags(beacon, 2, 0);
        bits.resize(bits.size() - 100);
        Append(bits, Bits(7, 1));
        Append(bits, Bits(80, 0));
        const Bytes after = test::BeaconFrame(25, 4);
        Append(bits, FrameWithFlags(after));
        cases.push_back({"abort", bits, {after}, 0});
    }
    {
        // A 1 received as 0 cannot make a flag.
        Bits bits = FrameWithFlags(beacon);
        std::size_t at = 16 + 200;
        while (bits[at] == 0) ++at;
        bits[at] = 0;
        cases.push_back({"bad_crc", bits, {}, 1});
    }
    const Bytes shortest = test::BeaconFrame(kMinFrameBytes, 5);
    cases.push_back({"shortest", FrameWithFlags(shortest), {shortest}, 0});
    cases.push_back({"too_short", FrameWithFlags(test::BeaconFrame(kMinFrameBytes - 1, 6)), {}, 1});
    cases.push_back({"far_too_short", FrameWithFlags(test::BeaconFrame(8, 6)), {}, 0});
    const Bytes longest = test::BeaconFrame(kMaxFrameBytes, 7);
    cases.push_back({"longest", FrameWithFlags(longest), {longest}, 0});
    cases.push_back({"too_long", FrameWithFlags(test::BeaconFrame(kMaxFrameBytes + 1, 8)), {}, 0});
    {
        // A frame one bit short of whole bytes.
        Bits bits = FrameWithFlags(beacon);
        bits.erase(bits.begin() + 16 + 100);
        cases.push_back({"not_whole_bytes", bits, {}, 1});
    }
    return cases;
}

class HdlcDeframerTest : public testing::TestWithParam<DeframerCase> {};

TEST_P(HdlcDeframerTest, FindsTheFramesAndOnlyThem) {
    const DeframerCase& c = GetParam();
    HdlcDeframer deframer;
    std::vector<Bytes> frames;
    int broken = 0;
    for (const std::uint8_t bit : c.bits) {
        const auto candidate = deframer.PushBit(bit);
        if (!candidate) continue;
        if (candidate->check_holds) {
            const auto bytes = candidate->with_check.first(candidate->with_check.size() - 2);
            frames.emplace_back(bytes.begin(), bytes.end());
        } else {
            ++broken;
        }
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(broken, c.broken);
}

INSTANTIATE_TEST_SUITE_P(Streams, HdlcDeframerTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(HdlcDeframerTest, ReportsWhereTheFrameLiesInTheBitStream) {
    const Bytes beacon = test::BeaconFrame(20, 9);
    const Bits bits = FrameWithFlags(beacon, 3, 2);
    HdlcDeframer deframer;
    std::optional<HdlcCandidate> found;
    for (const std::uint8_t bit : bits)
        if (auto candidate = deframer.PushBit(bit)) found = candidate;
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->first_bit, 3 * 8);
    EXPECT_EQ(found->end_bit, static_cast<std::int64_t>(bits.size()) - 2 * 8);
    Bytes unstuffed;
    ASSERT_TRUE(UnstuffBytes(std::span(bits).subspan(24, bits.size() - 40), unstuffed));
    EXPECT_TRUE(FrameCheckHolds(unstuffed));
}

}  // namespace
}  // namespace okris::audio
