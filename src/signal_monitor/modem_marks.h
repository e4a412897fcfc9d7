// Where a modem's signal belongs on the waterfall, so that the radio user can see whether the
// receiver's audio carries it.
//
// AFSK 1200 (Bell 202): its two tones, 1200 and 2200 Hz. G3RUH 9600: a band from 0 to 6000 Hz,
// the Nyquist bandwidth of 9600 baud (4800 Hz) widened by the transmit filter's roll-off of about
// a quarter; a receiver whose audio is cut off below that (a voice channel's 3 kHz) cannot carry
// 9600 baud, and the waterfall shows it.
#pragma once

#include <string_view>
#include <vector>

#include "audio/demodulator.h"

namespace okris {

struct FrequencyMark {
    double low_hz = 0;
    double high_hz = 0;  // equal to low_hz for a tone
    std::string_view label;

    bool IsTone() const { return low_hz == high_hz; }
    friend bool operator==(const FrequencyMark&, const FrequencyMark&) = default;
};

// The 9600 band first, then the tones; both for kAuto.
std::vector<FrequencyMark> ModemFrequencyMarks(audio::Modem modem);

}  // namespace okris
