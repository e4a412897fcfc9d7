// How loud the receiver's audio is, and what the radio user should do about it.
//
// Levels are dBFS relative to a full-scale square wave (a full-scale sine reads -3 dBFS RMS).
// Thresholds, for FM receiver audio into a 16-bit sound card, either modem:
// - Too low below -40 dBFS RMS: a sound card's own noise floor sits around -80 to -90 dBFS, so
//   this keeps it at least 40 dB under the receiver's audio (the receiver's noise then limits
//   decoding, not the card), while -40 dBFS is still far above 16-bit quantisation (-101 dBFS).
// - Clipping when 0.1 % or more of the samples sit within 0.1 dB of full scale: AFSK tones
//   clipped that way gain harmonics on the other tone, and G3RUH 9600's noise-like audio (peaks
//   about 10 dB over its RMS) loses the amplitude its eye opening needs; single peaks touching
//   full scale now and then are harmless.
// - Good otherwise: -40 dBFS up to the first clipping, -20 to -10 dBFS being typical.
#pragma once

#include <string>

namespace okris {

enum class LevelAdvice { kNone /* no audio yet */, kGood, kTooLow, kClipping };

struct LevelReading {
    double rms_dbfs = 0;          // over the last ~0.5 s; kFloorDbfs on silence
    double peak_dbfs = 0;         // largest magnitude over the same samples
    double clipped_fraction = 0;  // share of those samples at or near full scale
    LevelAdvice advice = LevelAdvice::kNone;
};

inline constexpr double kFloorDbfs = -120.0;  // below the quietest 16-bit sample (-90 dBFS)
inline constexpr double kTooLowDbfs = -40.0;
inline constexpr double kClippedFractionLimit = 0.001;
inline constexpr int kNearFullScale = 32400;  // |sample| at or above: -0.1 dBFS

LevelAdvice AdviseLevel(double rms_dbfs, double clipped_fraction);

// The words a radio user acts on; empty for kNone.
std::string LevelAdviceText(LevelAdvice advice);
// "-23 dBFS (good)", "-3 dBFS, 2.5 % clipped (clipping)", "no audio": a tooltip's line.
std::string LevelText(const LevelReading& reading);

}  // namespace okris
