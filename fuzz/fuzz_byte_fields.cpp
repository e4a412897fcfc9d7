// Hex text and byte-field routines: ParseHexText, HexByte2, ReadInt16BE, ReadUInt32BE and the
// channel fields built on them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_support.h"
#include "model/beacon_builder.h"
#include "model/beacon_decoder.h"
#include "model/byte_fields.h"
#include "model/channel_catalogue.h"

namespace {

// Leading digits after an optional "0x" or "&h", modulo 2^32.
std::uint32_t ReferenceHexValue(std::string_view text) {
    // The second character is OR-ed with 0x20, which lowercases an ASCII letter, so "0X" and "&H"
    // are stripped the same as "0x" and "&h".
    if (text.size() >= 2) {
        const char a = text[0], b = static_cast<char>(text[1] | 0x20);
        if ((a == '0' && b == 'x') || (a == '&' && b == 'h')) text.remove_prefix(2);
    }
    // The value is 64-bit and masked after every digit, so long input wraps modulo 2^32; for
    // example, nine 'F' digits give 0xFFFFFFFF.
    std::uint64_t value = 0;
    for (char c : text) {
        const int d = okris::fuzz::DigitValue(c);
        // Reading stops at the first character DigitValue rejects, so anything after the leading
        // digits is ignored.
        if (d < 0) break;
        value = (value * 16 + static_cast<unsigned>(d)) & 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

// A big-endian field of `width` cells, two's complement unless `is_unsigned`.
std::int64_t ReferenceField(const okris::FrameCells& cells, std::size_t first, int width,
                            bool is_unsigned) {
    std::int64_t result = 0;
    for (int k = 0; k < width; ++k)
        result = result * 256 + cells[first + static_cast<std::size_t>(k)];
    // A signed field whose top cell is above 127 has 2^(8*width) taken off; for example, cells FF
    // FE read as 65534 and become 65534 - 65536 = -2.
    if (!is_unsigned && cells[first] > 127) result -= std::int64_t{1} << (8 * width);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    OKRIS_FUZZ_CHECK(okris::ParseHexText(text) == ReferenceHexValue(text));
    // Each of the first 64 input bytes must format as two uppercase hex digits that parse back to
    // the same byte; for example, 0x0A gives "0A", which parses to 10.
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 64); ++i) {
        const auto h = okris::HexByte2(data[i]);
        const std::string digits(h.data(), 2);
        OKRIS_FUZZ_CHECK(digits.find_first_not_of("0123456789ABCDEF") == std::string::npos);
        OKRIS_FUZZ_CHECK(okris::ParseHexText(digits) == data[i]);
    }

    okris::FrameCells cells{};
    // A short input fills only the leading cells, and the rest stay zero because cells was
    // value-initialised.
    std::copy_n(data, std::min(size, cells.size()), cells.begin());
    // offset + 3 below the cell count keeps a four-cell read in range, and offset below size
    // limits the loop to offsets the input actually reached.
    for (int offset = 0;
         offset + 3 < static_cast<int>(cells.size()) && offset < static_cast<int>(size); ++offset) {
        const auto o = static_cast<std::size_t>(offset);
        OKRIS_FUZZ_CHECK(okris::ReadInt16BE(cells, offset) == ReferenceField(cells, o, 2, false));
        OKRIS_FUZZ_CHECK(okris::ReadUInt32BE(cells, offset) == ReferenceField(cells, o, 4, true));
    }

    // Every channel decodes to its raw field scaled, as the frame builder assumes.
    for (okris::ChannelIndex i = 0; i < okris::kChannelCount; ++i) {
        const okris::FrameField& f = okris::ChannelAt(i).field;
        std::int64_t raw = 0;
        switch (f.width) {
            case okris::FieldWidth::UInt8:
                raw = cells[static_cast<std::size_t>(f.first_cell)];
                break;
            case okris::FieldWidth::Int16:
                raw = okris::ReadInt16BE(cells, f.first_cell);
                break;
            case okris::FieldWidth::UInt32:
                raw = okris::ReadUInt32BE(cells, f.first_cell);
                break;
        }
        // The expected value is the channel's raw field, read by its width at its first cell and
        // passed through ValueOfRawField.
        OKRIS_FUZZ_CHECK(okris::DecodeChannel(cells, i) == okris::ValueOfRawField(i, raw));
    }
    return 0;
}
