// One beacon decoded in full: four on-board times, the reception time and 101 scaled values. The
// record store keeps only the bytes and hands out this form on request.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/channel_catalogue.h"

namespace okris {

// An on-board BCD time, kept as its calendar fields; an invalid or missing one is empty.
struct OnboardTime {
    std::uint16_t year = 0;
    std::uint8_t month = 0;  // 0: empty
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;

    bool empty() const { return month == 0; }
    // "YYYY-MM-DD hh:mm:ss", or "" when empty.
    std::string Text() const;
    void AppendText(std::string& out) const;

    // Six BCD bytes year-in-century, month, day, hour, minute, second; nothing unless every byte
    // is two decimal digits and they form a real date and time (years 2000-2099).
    static std::optional<OnboardTime> FromBcd(std::span<const std::uint8_t, 6> bytes);
    friend bool operator==(const OnboardTime&, const OnboardTime&) = default;
};

// A reception time: at most 19 characters (readers never take more), stored inline.
class CaptureStamp {
  public:
    static constexpr std::size_t kMaxLength = 19;
    CaptureStamp() = default;
    explicit CaptureStamp(std::string_view text) { Assign(text); }
    void Assign(std::string_view text) {
        size_ = static_cast<std::uint8_t>(text.size() < kMaxLength ? text.size() : kMaxLength);
        text.copy(chars_.data(), size_);
    }
    std::string_view view() const { return {chars_.data(), size_}; }
    std::string str() const { return std::string(view()); }

  private:
    std::array<char, kMaxLength> chars_{};
    std::uint8_t size_ = 0;
};

struct TelemetryRecord {
    OnboardTime PwrTime1;
    OnboardTime PwrTime2;
    OnboardTime AcbTime1;
    OnboardTime AcbTime2;
    CaptureStamp CaptureTime;
    std::array<double, kChannelCount> Values{};
};

}  // namespace okris
