/*
 * Gives the fixed waterfall marks for a modem: the 9600 band, the two AFSK tones, or all three in
 * that order.
 */
#include "signal_monitor/modem_marks.h"

namespace okris {

namespace {

constexpr FrequencyMark kG3ruhBand{0.0, 6000.0, "9600 baud"};
constexpr FrequencyMark kMarkTone{1200.0, 1200.0, "1200 Hz"};
constexpr FrequencyMark kSpaceTone{2200.0, 2200.0, "2200 Hz"};

}  // namespace

std::vector<FrequencyMark> ModemFrequencyMarks(audio::Modem modem) {
    switch (modem) {
        case audio::Modem::kG3ruh9600:
            return {kG3ruhBand};
        case audio::Modem::kAfsk1200:
            return {kMarkTone, kSpaceTone};
        case audio::Modem::kAuto:
            break;
    }
    // Reached for kAuto and for any value without its own case.
    return {kG3ruhBand, kMarkTone, kSpaceTone};
}

}  // namespace okris
