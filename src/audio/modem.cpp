/*
 * Converts between the text forms "9600", "1200" and "auto" and Modem values, in both directions.
 * It also checks a sample rate against the overall bounds and against the minimum that 9600 baud
 * needs.
 */
#include "audio/demodulator.h"

namespace okris::audio {

std::optional<Modem> ParseModem(std::string_view text) {
    if (text == "9600") return Modem::kG3ruh9600;
    if (text == "1200") return Modem::kAfsk1200;
    if (text == "auto") return Modem::kAuto;
    return std::nullopt;
}

std::string_view ModemName(Modem modem) {
    switch (modem) {
        case Modem::kG3ruh9600:
            return "9600";
        case Modem::kAfsk1200:
            return "1200";
        case Modem::kAuto:
            return "auto";
    }
    // Reached only by a value outside the three enumerators; it falls back to auto.
    return "auto";
}

std::optional<std::string> SampleRateProblem(Modem modem, int sample_rate) {
    if (sample_rate < kMinSampleRate || sample_rate > kMaxSampleRate) {
        return "sample rate " + std::to_string(sample_rate) + " Hz is outside " +
               std::to_string(kMinSampleRate) + " to " + std::to_string(kMaxSampleRate) + " Hz";
    }
    // auto at a low rate still runs the 1200 baud chain alone.
    if (modem == Modem::kG3ruh9600 && sample_rate < kMinSampleRate9600) {
        return "9600 baud needs at least " + std::to_string(kMinSampleRate9600) +
               " samples per second, the audio has " + std::to_string(sample_rate);
    }
    // No problem found, so there is no message.
    return std::nullopt;
}

}  // namespace okris::audio
