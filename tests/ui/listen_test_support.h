// Shared by the listening suites: numbered beacons as the radio's audio (S16LE mono, the test
// transmitter's G3RUH 9600 at 48 kHz) and the window's listening controls found by their names.
#pragma once

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "modulation/modulator.h"
#include "ui_test_support.h"

namespace okris::testing {

// Beacons 0 to count - 1 of NumberedBeacons, a tenth of a second apart, with `tail` seconds of
// silence after them, as little-endian 16-bit samples at half of full scale.
inline QByteArray BeaconAudio(int count, double tail = 0.5) {
    modulation::ModulatorSettings settings;
    modulation::Modulator modulator(settings);
    modulator.AppendSilence(0.2);
    for (const TestBeacon& beacon : NumberedBeacons(count)) {
        const std::vector<std::uint8_t> frame = BuildBeaconFrame(beacon.content);
        modulator.AppendFrame(std::span(frame).subspan(1));  // no KISS type byte on the air
        modulator.AppendSilence(0.1);
    }
    modulator.AppendSilence(tail);
    QByteArray bytes;
    for (const float sample : modulator.Samples()) {
        const auto value = static_cast<std::int16_t>(
            std::lround(std::clamp(sample * 0.5f, -1.0f, 1.0f) * 32767.0f));
        const auto bits = static_cast<std::uint16_t>(value);
        bytes.append(static_cast<char>(bits & 0xFF));
        bytes.append(static_cast<char>(bits >> 8));
    }
    return bytes;
}

inline QString IndicatorText(QWidget* window) {
    return window->findChild<QLabel*>(QStringLiteral("LiveIndicatorText"))->text();
}

inline QString IndicatorTooltip(QWidget* window) {
    return window->findChild<QWidget*>(QStringLiteral("LiveIndicator"))->toolTip();
}

}  // namespace okris::testing
