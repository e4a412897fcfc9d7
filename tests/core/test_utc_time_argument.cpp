// Times given on the command line and in dialogs, and records' reception times: which texts are
// read as which UTC second, and which are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "model/utc_time_argument.h"

namespace okris {
namespace {

using namespace std::chrono;

// The same civil-to-UTC helper, giving the expected second for each accepted text.
constexpr sys_seconds At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// An absent time means the text must be refused. Both suites in this file share this case type.
struct TimeCase {
    const char* name;
    std::string text;
    std::optional<sys_seconds> time;
};

class UtcTimeArgumentTest : public testing::TestWithParam<TimeCase> {};

TEST_P(UtcTimeArgumentTest, ReadsTheSecond) {
    // Comparing optionals checks both whether a value is present and, if so, what it is.
    EXPECT_EQ(ParseUtcTimeArgument(GetParam().text), GetParam().time);
}

// Only "YYYY-MM-DD", optionally followed by "THH:MM:SS" and then a Z, is accepted, with
// fixed-width digit fields. Dates are checked against the calendar: 2000 is a leap year and 1900
// is not. Hour 24 and second 60 are refused. Any offset is refused, +00:00 included. Blanks,
// fractions, slashes, signs and a Z after a bare date are all refused.
INSTANTIATE_TEST_SUITE_P(
    Forms, UtcTimeArgumentTest,
    testing::Values(
        TimeCase{"DateIsItsMidnight", "2019-06-01", At(2019, 6, 1)},
        TimeCase{"DateAndTime", "2019-06-01T12:34:56", At(2019, 6, 1, 12, 34, 56)},
        TimeCase{"DateAndTimeWithZ", "2019-06-01T12:34:56Z", At(2019, 6, 1, 12, 34, 56)},
        TimeCase{"LastSecondOfTheYear", "2019-12-31T23:59:59", At(2019, 12, 31, 23, 59, 59)},
        TimeCase{"LeapDay", "2020-02-29", At(2020, 2, 29)},
        TimeCase{"LeapDayOfACenturyDivisibleBy400", "2000-02-29", At(2000, 2, 29)},
        TimeCase{"Before1970", "1969-12-31T23:59:59", At(1969, 12, 31, 23, 59, 59)},
        TimeCase{"NoSuchDayInFebruary", "2019-02-30", std::nullopt},
        TimeCase{"NoLeapDayIn2019", "2019-02-29", std::nullopt},
        TimeCase{"NoLeapDayIn1900", "1900-02-29", std::nullopt},
        TimeCase{"ThirtyFirstOfApril", "2019-04-31", std::nullopt},
        TimeCase{"MonthThirteen", "2019-13-01", std::nullopt},
        TimeCase{"MonthZero", "2019-00-10", std::nullopt},
        TimeCase{"DayZero", "2019-01-00", std::nullopt},
        TimeCase{"Hour24", "2019-06-01T24:00:00", std::nullopt},
        TimeCase{"Minute60", "2019-06-01T12:60:00", std::nullopt},
        TimeCase{"Second60", "2019-06-01T12:00:60", std::nullopt},
        TimeCase{"OffsetRefused", "2019-06-01T12:00:00+02:00", std::nullopt},
        TimeCase{"ZeroOffsetRefusedToo", "2019-06-01T12:00:00+00:00", std::nullopt},
        TimeCase{"BlankInsteadOfT", "2019-06-01 12:00:00", std::nullopt},
        TimeCase{"MinutesOnly", "2019-06-01T12:00", std::nullopt},
        TimeCase{"FractionRefused", "2019-06-01T12:00:00.5", std::nullopt},
        TimeCase{"DateWithZ", "2019-06-01Z", std::nullopt},
        TimeCase{"ShortMonth", "2019-6-01", std::nullopt},
        TimeCase{"TwoDigitYear", "19-06-01", std::nullopt},
        TimeCase{"SlashesRefused", "2019/06/01", std::nullopt},
        TimeCase{"SignInAField", "2019-+6-01", std::nullopt},
        TimeCase{"LeadingBlank", " 2019-06-01", std::nullopt},
        TimeCase{"TrailingBlank", "2019-06-01 ", std::nullopt},
        TimeCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Reception times use the same case type as command-line times, but in their own blank-separated
// form.
class ReceptionTimeTest : public testing::TestWithParam<TimeCase> {};

// Texts that read as a second are what that second is written as.
TEST_P(ReceptionTimeTest, ReadsTheSecondAndWritesItBack) {
    // Reads the text as stored with a record.
    const std::optional<sys_seconds> time = ParseReceptionTime(GetParam().text);
    EXPECT_EQ(time, GetParam().time);
    // The round trip runs only when parsing succeeded, since a refused text has no second to write
    // back.
    if (time) {
        EXPECT_EQ(ReceptionTimeText(*time), GetParam().text);
    }
}

// The accepted form is exactly nineteen characters, "YYYY-MM-DD HH:MM:SS", with a blank and not a
// T. Years run from 0000 to 9999 and are written back with four digits. Anything cut short,
// anything longer, letters in digit places, or an impossible day is refused.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReceptionTimeTest,
    testing::Values(TimeCase{"Plain", "2018-09-26 20:22:48", At(2018, 9, 26, 20, 22, 48)},
                    TimeCase{"Midnight", "2021-03-15 00:00:00", At(2021, 3, 15)},
                    TimeCase{"LeapDay", "2024-02-29 23:59:59", At(2024, 2, 29, 23, 59, 59)},
                    TimeCase{"Epoch", "1970-01-01 00:00:00", At(1970, 1, 1)},
                    TimeCase{"Year9999", "9999-12-31 23:59:59", At(9999, 12, 31, 23, 59, 59)},
                    TimeCase{"Year0", "0000-01-01 00:00:00", At(0, 1, 1)},
                    TimeCase{"NoSuchDay", "2019-02-30 12:00:00", std::nullopt},
                    TimeCase{"TInsteadOfBlank", "2018-09-26T20:22:48", std::nullopt},
                    TimeCase{"DateOnly", "2018-09-26", std::nullopt},
                    TimeCase{"CutShort", "2018-09-26 20:22:4", std::nullopt},
                    TimeCase{"LongerThanNineteen", "2018-09-26 20:22:48Z", std::nullopt},
                    TimeCase{"Hour24", "2018-09-26 24:00:00", std::nullopt},
                    TimeCase{"LettersInTheTime", "2018-09-26 2O:22:48", std::nullopt},
                    // What a type-9 frame holds when it is no time at all.
                    TimeCase{"TextOfAnotherKind", "CALLSIGN-PASS-00001", std::nullopt},
                    TimeCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
