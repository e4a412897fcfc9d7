// Our own asynchronous key-state query for Shift, Control and the right mouse button, fed by an
// application-wide event filter: per key "down now" and "pressed since the previous query".
#pragma once

#include <QObject>

#include <cstdint>

#include "model/ui_host.h"

namespace okris {

class KeyStateTracker : public QObject {
  public:
    explicit KeyStateTracker(QObject* parent = nullptr) : QObject(parent) {}

    // 0x8000 while down, | 0x0001 when pressed since the previous query of this key; the query
    // clears the latter. -32767: freshly pressed and still down.
    std::int16_t Query(ChartKey key);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct KeyBits {
        bool down = false;
        bool pressed_since_query = false;
        void Press() {
            down = true;
            pressed_since_query = true;
        }
    };
    KeyBits& Bits(ChartKey key) {
        switch (key) {
            case ChartKey::Shift:
                return shift_;
            case ChartKey::Control:
                return control_;
            case ChartKey::RightButton:
                break;
        }
        return right_button_;
    }
    // The key's bits, or null for keys not tracked.
    KeyBits* BitsOfKey(int qt_key);

    KeyBits shift_;
    KeyBits control_;
    KeyBits right_button_;
};

}  // namespace okris
