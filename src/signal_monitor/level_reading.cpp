/*
 * Turns a level reading into advice and a one-line text. AdviseLevel decides the advice from the
 * thresholds, LevelAdviceText gives what to do, and LevelText builds the tooltip line from the
 * figures and a short advice name.
 */
#include "signal_monitor/level_reading.h"

#include <array>
#include <charconv>
#include <cmath>

namespace okris {

namespace {

// The short word that goes in LevelText's parentheses. kNone never reaches it, because LevelText
// returns first.
std::string_view AdviceName(LevelAdvice advice) {
    switch (advice) {
        case LevelAdvice::kGood:
            return "good";
        case LevelAdvice::kTooLow:
            return "too low";
        case LevelAdvice::kClipping:
            return "clipping";
        case LevelAdvice::kNone:
            break;
    }
    return {};
}

// std::to_chars: the same digits whatever locale the window set.
std::string Fixed(double value, int decimals) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed, decimals);
    return {text.data(), result.ptr};
}

}  // namespace

// Clipping is tested first, so a quiet signal that still clips is reported as clipping: an RMS of
// -50 dBFS with 0.2 % clipped gives kClipping, not kTooLow.
LevelAdvice AdviseLevel(double rms_dbfs, double clipped_fraction) {
    if (clipped_fraction >= kClippedFractionLimit) return LevelAdvice::kClipping;
    if (rms_dbfs < kTooLowDbfs) return LevelAdvice::kTooLow;
    return LevelAdvice::kGood;
}

std::string LevelAdviceText(LevelAdvice advice) {
    switch (advice) {
        case LevelAdvice::kGood:
            return "good";
        case LevelAdvice::kTooLow:
            return "too low: raise the receiver's volume (or open its squelch)";
        case LevelAdvice::kClipping:
            return "clipping: lower the receiver's volume";
        case LevelAdvice::kNone:
            break;
    }
    return {};
}

std::string LevelText(const LevelReading& reading) {
    if (reading.advice == LevelAdvice::kNone) return "no audio";
    // Dbfs returns the floor for zero power, so all-zero audio reads "silence" rather than "-120
    // dBFS".
    std::string text = reading.rms_dbfs <= kFloorDbfs
                           ? std::string("silence")
                           : Fixed(std::round(reading.rms_dbfs) + 0.0, 0) + " dBFS";
    const std::string clipped_percent = Fixed(reading.clipped_fraction * 100.0, 1);
    // Comparing the rounded text hides shares under 0.05 %: 0.0004 prints "0.0" and is left out,
    // while 0.025 shows as "2.5 % clipped".
    if (clipped_percent != "0.0") text += ", " + clipped_percent + " % clipped";
    return text + " (" + std::string(AdviceName(reading.advice)) + ")";
}

}  // namespace okris
