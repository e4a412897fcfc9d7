// What channel selection asks of the window: the state of the keys that pick a chart.
#pragma once

#include <cstdint>

namespace okris {

// Held while an option button is clicked: Shift or the right button asks for a magnetometer's X,
// Y and Z chart, Control adds the channel to the drawn chart.
enum class ChartKey { Shift, RightButton, Control };

class UiHost {
  public:
    virtual ~UiHost() = default;
    // Asynchronous key state: bit 0x8000 down now, bit 0x0001 pressed since the previous query
    // of this key (the query clears it). -32767 means freshly pressed and still down.
    virtual std::int16_t QueryKeyState(ChartKey /*key*/) { return 0; }
};

}  // namespace okris
