// What a test transmitter sends and how the recording that holds it is off: the modem, the
// recording's sample rate and clock, the level and the modem's own faults.
#pragma once

namespace okris::modulation {

enum class LineModem {
    kG3ruh9600,  // scrambled NRZI baseband, as a 9600 baud FSK radio's data port carries it
    kAfsk1200,   // Bell 202: 1200 Hz mark, 2200 Hz space, continuous phase, NRZI
};

enum class PulseShape {
    kRectangular,   // one level held for the bit's samples
    kRaisedCosine,  // the zero-ISI pulse of a radio's transmit filter
};

struct ModulatorSettings {
    LineModem modem = LineModem::kG3ruh9600;
    // The nominal rate of the recording, samples per second.
    int sample_rate = 48000;
    // The recording's sample clock runs this many millionths fast: every second of signal takes
    // sample_rate * (1 + clock_ppm / 1e6) samples, and tones read that much lower.
    double clock_ppm = 0;
    // Peak of an AFSK tone, or level of a lone G3RUH bit, in full scale (1.0).
    double amplitude = 0.5;
    // Flags sent before each frame, in seconds (rounded up to whole flags): time for a
    // receiver's clock recovery (and G3RUH descrambler) to settle.
    double preamble_seconds = 0.1;
    int flags_after = 4;
    PulseShape pulse = PulseShape::kRaisedCosine;  // G3RUH only
    double rolloff = 0.5;                          // of the raised cosine, 0 to 1
    // AFSK only: the 2200 Hz tone this many dB below the 1200 Hz one (negative: above), as a
    // radio without matching de-emphasis delivers it.
    double twist_db = 0;
};

}  // namespace okris::modulation
