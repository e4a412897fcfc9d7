// Pieces the fuzz targets share: a hex digit reference kept apart from the product's own reader,
// and the session the reader targets decode into.
#pragma once

#include <memory>

#include "model/session.h"

namespace okris::fuzz {

inline int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One session serves many inputs, as in the window, where records accumulate: making a fresh
// store per input costs a megabyte block and would slow the fuzzer a hundredfold. Each input
// starts from a fresh workspace, so an input behaves the same whenever it runs.
inline Session& SessionForNextInput() {
    static auto session = std::make_unique<Session>();
    if (session->store.RecordCount() > 50'000) session = std::make_unique<Session>();
    if (session->store.RecordCount() == 0) {  // earlier records stay put
        static constexpr FrameCells kNoCells{};
        session->store.Append("", BeaconCells(kNoCells));
    }
    session->workspace = FrameWorkspace{};
    return *session;
}

}  // namespace okris::fuzz
