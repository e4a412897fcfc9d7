// The SatNOGS DB's timestamps: any text, and well-formed ones against a reference.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "forward/satnogs_export_file.h"
#include "fuzz_check.h"
#include "model/utc_time_argument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace std::chrono;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // A time read back from its own ISO text is the same second.
    if (const auto time = okris::ParseDbTimestamp(text)) {
        const auto again = okris::ParseDbTimestamp(okris::UtcIsoText(*time));
        // The round trip through UtcIsoText is only required for years 0 to 9999.
        if (year_month_day(floor<days>(*time)).year() >= year(0) &&
            year_month_day(floor<days>(*time)).year() <= year(9999))
            OKRIS_FUZZ_CHECK(again == time);
    }

    // A date, a time, fractions and an offset made of the input's bytes, against std::chrono.
    if (size < 10) return 0;
    // Every month gets days up to 31, so impossible dates such as February 30 come up; date.ok()
    // below then requires the parse to fail.
    const int y = 1970 + data[0] % 100, mo = 1 + data[1] % 12, d = 1 + data[2] % 31;
    const int h = data[3] % 24, mi = data[4] % 60, s = data[5] % 60;
    // Offsets run from -14:00 to +14:00 in whole hours, plus 30 minutes when data[7] is odd; for
    // example, data[6] = 0 and data[7] = 1 give -840 + 30 = -810, written as "-13:30".
    const int offset_minutes = (data[6] % 29 - 14) * 60 + (data[7] % 2) * 30;
    const int fraction_digits = data[8] % 7;
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)),
                              day(static_cast<unsigned>(d))};
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d%c%02d:%02d:%02d", y, mo, d,
                  data[9] % 2 ? 'T' : ' ', h, mi, s);
    std::string full = stamp;
    // The expected time below has no fraction, so the ".777…" digits must be dropped rather than
    // rounded up to the next second.
    if (fraction_digits > 0)
        full += "." + std::string(static_cast<std::size_t>(fraction_digits), '7');
    // A zero offset needs data[7] even, so it is written "Z" when data[7] % 4 is 0 and "+00:00"
    // when it is 2.
    if (offset_minutes == 0 && data[7] % 4 < 2) {
        full += "Z";
    } else {
        const int a = offset_minutes < 0 ? -offset_minutes : offset_minutes;
        std::snprintf(stamp, sizeof stamp, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+', a / 60,
                      a % 60);
        full += stamp;
    }
    const auto parsed = okris::ParseDbTimestamp(full);
    if (!date.ok()) {
        OKRIS_FUZZ_CHECK(!parsed);
        return 0;
    }
    OKRIS_FUZZ_CHECK(parsed.has_value());
    // Subtracting the offset turns local time into UTC; for example, 12:00 at +02:00 is 10:00.
    const sys_seconds expected =
        sys_days(date) + hours(h) + minutes(mi) + seconds(s) - minutes(offset_minutes);
    OKRIS_FUZZ_CHECK(*parsed == expected);
    return 0;
}
