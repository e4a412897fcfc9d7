// HDLC framing: flags (0x7E) around each frame, a 0 stuffed after five 1s, seven 1s abort. A
// closing flag may open the next frame. Each stretch between flags long enough to be an AX.25
// frame comes out with whether its CRC holds; the caller may try to repair the ones that fail.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace okris::audio {

struct HdlcCandidate {
    std::span<const std::uint8_t> with_check;  // frame and check sequence; valid until next bit
    bool check_holds = false;                  // byte aligned, within the length limits, CRC holds
    std::int64_t first_bit = 0;                // index of the first bit after the opening flag
    std::int64_t end_bit = 0;                  // index of the closing flag's first bit
};

class HdlcDeframer {
  public:
    HdlcDeframer();

    std::optional<HdlcCandidate> PushBit(std::uint8_t bit);

  private:
    void Open();
    void Append(std::uint8_t bit);

    std::vector<std::uint8_t> bytes_;
    std::int64_t index_ = 0;      // bits pushed so far
    std::int64_t first_bit_ = 0;  // of the open frame
    std::size_t data_bits_ = 0;   // after unstuffing, including any flag bits seen so far
    int ones_ = 0;
    bool open_ = false;
};

// Decodes the unstuffed bits of one stretch between flags as HdlcDeframer would; for repair.
// Returns false when the bits hold a flag, an abort or no whole bytes.
bool UnstuffBytes(std::span<const std::uint8_t> bits, std::vector<std::uint8_t>& bytes);

}  // namespace okris::audio
