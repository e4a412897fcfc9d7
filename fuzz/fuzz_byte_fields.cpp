// Hex text and byte-field routines: ParseHexText, HexByte2, BytesToNumber, ReadInt16BE,
// ReadUInt32BE, PadRight and the channel fields built on them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_support.h"
#include "model/beacon_builder.h"
#include "model/beacon_decoder.h"
#include "model/byte_fields.h"
#include "model/channel_catalogue.h"

namespace {

// Leading digits after an optional "0x" or "&h", modulo 2^32.
std::uint32_t ReferenceHexValue(std::string_view text) {
    if (text.size() >= 2) {
        const char a = text[0], b = static_cast<char>(text[1] | 0x20);
        if ((a == '0' && b == 'x') || (a == '&' && b == 'h')) text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const int d = okris::fuzz::DigitValue(c);
        if (d < 0) break;
        value = (value * 16 + static_cast<unsigned>(d)) & 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

// The little-endian sum with the top cell signed, exact in 64-bit integers for up to 7 cells.
std::int64_t ReferenceNumber(const std::vector<std::uint8_t>& cells, int first, int last,
                             bool is_unsigned) {
    std::int64_t result = 0;
    for (int k = last; k >= first; --k)
        result = result * 256 + cells[static_cast<std::size_t>(k - 1)];
    if (!is_unsigned && last > first && cells[static_cast<std::size_t>(last - 1)] > 127)
        result -= std::int64_t{1} << (8 * (last - first + 1));
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    OKRIS_FUZZ_CHECK(okris::ParseHexText(text) == ReferenceHexValue(text));
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 64); ++i) {
        const auto h = okris::HexByte2(data[i]);
        const std::string digits(h.data(), 2);
        OKRIS_FUZZ_CHECK(digits.find_first_not_of("0123456789ABCDEF") == std::string::npos);
        OKRIS_FUZZ_CHECK(okris::ParseHexText(digits) == data[i]);
    }

    okris::FrameCells cells{};
    std::copy_n(data, std::min(size, cells.size()), cells.begin());
    for (int offset = 0;
         offset + 3 < static_cast<int>(cells.size()) && offset < static_cast<int>(size); ++offset) {
        const auto o = static_cast<std::size_t>(offset);
        const std::vector<std::uint8_t> two = {cells[o + 1], cells[o]};
        OKRIS_FUZZ_CHECK(okris::ReadInt16BE(cells, offset) ==
                         okris::BytesToNumber(two, 1, 2, false));
        const std::vector<std::uint8_t> four = {cells[o + 3], cells[o + 2], cells[o + 1], cells[o]};
        OKRIS_FUZZ_CHECK(okris::ReadUInt32BE(cells, offset) ==
                         okris::BytesToNumber(four, 1, 4, true));
    }

    // Ranges of up to 7 cells, chosen by the first two bytes.
    if (size >= 3) {
        const std::vector<std::uint8_t> rest(data + 2, data + size);
        const int n = static_cast<int>(rest.size());
        const int first = 1 + data[0] % n;
        const int last = std::min(n, first + data[1] % 7);
        for (bool is_unsigned : {false, true})
            OKRIS_FUZZ_CHECK(okris::BytesToNumber(rest, first, last, is_unsigned) ==
                             static_cast<double>(ReferenceNumber(rest, first, last, is_unsigned)));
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
        OKRIS_FUZZ_CHECK(okris::DecodeChannel(cells, i) == okris::ValueOfRawField(i, raw));
    }

    const std::size_t width = size == 0 ? 0 : data[0];
    const std::string padded = okris::PadRight(text, width);
    OKRIS_FUZZ_CHECK(padded.size() == std::max(size, width));
    OKRIS_FUZZ_CHECK(padded.starts_with(text));
    OKRIS_FUZZ_CHECK(padded.find_first_not_of(' ', size) == std::string::npos);
    return 0;
}
