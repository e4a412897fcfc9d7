// Shared by the chart's Qt Test suites: records at given reception times with values computed
// per record and channel.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/beacon_builder.h"
#include "model/display_state.h"
#include "model/session.h"

namespace okris::testing {

// "yyyy-mm-dd hh:mm:ss" of UTC seconds since 1970, as a receiver stamps a record.
inline std::string TimeText(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds at{std::chrono::seconds{seconds}};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss clock{at - day};
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(clock.hours().count()),
                  static_cast<long long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()));
    return text;
}

inline std::int64_t Utc(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
    using namespace std::chrono;
    const sys_seconds at = sys_days{year{y} / month{m} / day{d}} + hours{hour} + minutes{minute};
    return at.time_since_epoch().count();
}

// Records at these times (nullopt: a record without a reception time), channel c of record n
// (from 1) at value(n, c), sent by `callsign`.
inline void FillAt(okris::Session& session, const std::vector<std::optional<std::int64_t>>& times,
                   const std::function<double(std::int64_t, int)>& value,
                   std::string_view callsign = "QT7KVA") {
    okris::InitChannelCatalogue(session.display);
    std::int64_t n = session.store.RecordCount();
    for (const auto& time : times) {
        ++n;
        okris::BeaconContent content;
        content.source_callsign = callsign;
        for (int c = 0; c < okris::kChannelCount; ++c)
            content.raw[static_cast<std::size_t>(c)] = okris::RawFieldFor(c, value(n, c));
        okris::AppendRecord(session.store, time ? TimeText(*time) : std::string(), content);
    }
}

// `count` times from `start`, `step` seconds apart.
inline std::vector<std::optional<std::int64_t>> Every(std::int64_t start, std::int64_t step,
                                                      std::int64_t count) {
    std::vector<std::optional<std::int64_t>> times;
    for (std::int64_t k = 0; k < count; ++k) times.emplace_back(start + k * step);
    return times;
}

}  // namespace okris::testing
