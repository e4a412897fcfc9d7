#include "ui/key_state_tracker.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace okris {

std::int16_t KeyStateTracker::Query(ChartKey key) {
    KeyBits& bits = Bits(key);
    const auto state = static_cast<std::uint16_t>((bits.down ? 0x8000u : 0u) |
                                                  (bits.pressed_since_query ? 0x0001u : 0u));
    bits.pressed_since_query = false;
    return static_cast<std::int16_t>(state);
}

KeyStateTracker::KeyBits* KeyStateTracker::BitsOfKey(int qt_key) {
    switch (qt_key) {
        case Qt::Key_Shift:
            return &shift_;
        case Qt::Key_Control:
            return &control_;
        default:
            return nullptr;
    }
}

bool KeyStateTracker::eventFilter(QObject* watched, QEvent* event) {
    // A key event that no widget takes travels up to its parents and passes here again; setting
    // the same bits twice is harmless.
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeat is no new press: a held key reads "down", not "freshly pressed".
            KeyBits* bits = BitsOfKey(key->key());
            if (bits && !key->isAutoRepeat()) bits->Press();
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            KeyBits* bits = BitsOfKey(key->key());
            if (bits && !key->isAutoRepeat()) bits->down = false;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) right_button_.Press();
            // A key pressed while another program had the keyboard shows up only here.
            if ((mouse->modifiers() & Qt::ShiftModifier) && !shift_.down) shift_.Press();
            if ((mouse->modifiers() & Qt::ControlModifier) && !control_.down) control_.Press();
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) right_button_.down = false;
            break;
        }
        case QEvent::ApplicationStateChange:
            if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() ==
                Qt::ApplicationActive)
                break;
            [[fallthrough]];
        case QEvent::ApplicationDeactivate:
            // Releases outside the program never reach us.
            shift_.down = false;
            control_.down = false;
            right_button_.down = false;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace okris
