// What the fuzz targets share: a hex digit reference kept apart from the product's own reader.
#pragma once

namespace okris::fuzz {

inline int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace okris::fuzz
