// Numbers of the channel table, in the general form (as WriteGeneral writes them) but faster for
// the values telemetry holds most: whole numbers and multiples of 1/256 (the temperatures) are
// written exactly from integers; every other value goes through WriteGeneral.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/display_forms.h"

namespace okris {

// The longest text a number can have.
inline constexpr std::size_t kMaxTableNumberChars = kMaxGeneralChars;

// Writes the text of `value` at `out`, which has room for kMaxTableNumberChars; returns its end.
char* WriteTableNumber(char* out, double value, char separator);

// The texts of a table's columns, remembered: a column of telemetry holds few distinct values (a
// field of 8 or 16 bits that moves slowly), so most numbers are copied from an earlier row rather
// than formatted again. A remembered text belongs to one value, compared by its bits, so it is
// always the text WriteTableNumber writes. One instance per thread.
class TableNumberTexts {
  public:
    TableNumberTexts(std::size_t columns, char separator);

    // As WriteTableNumber, for a value of column `column` (below `columns`).
    char* Write(char* out, std::size_t column, double value);

  private:
    static constexpr int kSlotBits = 9;  // slots per column: 512
    struct Slot {
        std::uint64_t bits;
        std::uint8_t length;
        std::array<char, kMaxTableNumberChars> text;
    };
    std::vector<Slot> slots_;
    char separator_;
};

}  // namespace okris
