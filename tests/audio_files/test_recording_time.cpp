// When a recording began: its SatNOGS name, --audio-start, or its modification time less its
// duration; and when each sample was received.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "audio/recording_time.h"
#include "model/utc_time_argument.h"

namespace okris::audio {
namespace {

using std::chrono::milliseconds;
using std::chrono::sys_seconds;

// Dereferences without a check, so only text that parses is passed to it.
sys_seconds At(const char* text) {
    return *ParseUtcTimeArgument(text);
}

// An empty `start` means the name must not give a start time.
struct NameCase {
    const char* name;
    const char* file_name;
    std::optional<const char*> start;
};

class SatnogsNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(SatnogsNameTest, StartFromTheObservationName) {
    const std::optional<sys_seconds> got = SatnogsObservationStart(GetParam().file_name);
    if (!GetParam().start) {
        // gtest evaluates the streamed message only when the check fails, that is, when `got`
        // holds a value, so the dereference never meets an empty optional.
        EXPECT_FALSE(got) << UtcIsoText(*got);
        return;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(UtcIsoText(*got), *GetParam().start);
}

// A name is accepted only as satnogs_, an id of digits, _, and a date-time with dashes in the
// clock, followed directly by the extension; any folder in front is ignored. The date must exist:
// 2024-02-29 passes while 2019-02-29 and month 13 do not.
INSTANTIATE_TEST_SUITE_P(
    Names, SatnogsNameTest,
    testing::Values(
        NameCase{"Observation", "satnogs_1234567_2019-06-01T12-34-56.ogg", "2019-06-01T12:34:56Z"},
        NameCase{"ConvertedKeepsName", "satnogs_7_2024-02-29T23-59-59.wav", "2024-02-29T23:59:59Z"},
        NameCase{"InAFolder", "/data/satnogs_1_2020-01-01T00-00-00.ogg", "2020-01-01T00:00:00Z"},
        NameCase{"NoId", "satnogs__2019-06-01T12-34-56.ogg", std::nullopt},
        NameCase{"IdNotANumber", "satnogs_12a_2019-06-01T12-34-56.ogg", std::nullopt},
        NameCase{"ColonsInClock", "satnogs_1_2019-06-01T12:34:56.ogg", std::nullopt},
        NameCase{"NoSuchMonth", "satnogs_1_2019-13-01T12-34-56.ogg", std::nullopt},
        NameCase{"NoSuchDay", "satnogs_1_2019-02-29T12-34-56.ogg", std::nullopt},
        NameCase{"TimeCutShort", "satnogs_1_2019-06-01T12-34.ogg", std::nullopt},
        NameCase{"SomethingAfter", "satnogs_1_2019-06-01T12-34-56-x.ogg", std::nullopt},
        NameCase{"OtherPrefix", "noaa_1_2019-06-01T12-34-56.ogg", std::nullopt},
        NameCase{"PlainName", "pass.ogg", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// `expected` is written as the UTC time to the second, "+", then the leftover milliseconds, and
// `from` is the source the choice should report.
struct StartCase {
    const char* name;
    std::optional<const char*> option;
    const char* path;
    std::int64_t samples;
    int rate;
    const char* expected;  // with milliseconds
    StartFrom from;
};

class RecordingStartTest : public testing::TestWithParam<StartCase> {};

// The file was last written at 10:00:00.250.
TEST_P(RecordingStartTest, OptionThenNameThenModificationTime) {
    const StartCase& c = GetParam();
    const Milliseconds modified = Milliseconds{At("2021-03-04T10:00:00")} + milliseconds(250);
    std::optional<sys_seconds> option;
    if (c.option) option = At(*c.option);
    // The option comes first, then a SatNOGS name, then the modification time less samples / rate.
    // For example, 90 * 48000 samples at 48000 Hz is 90 s, so 10:00:00.250 gives 09:58:30.250.
    // 12000 samples at 8000 Hz is 1.5 s, giving 09:59:58.750, and zero samples leaves the
    // modification time itself.
    const RecordingStart start = ChooseRecordingStart(option, c.path, modified, c.samples, c.rate);
    EXPECT_EQ(start.from, c.from);
    // The time is split into whole seconds and the milliseconds left over, so both show up in the
    // compared text.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(start.time);
    EXPECT_EQ(UtcIsoText(seconds) + "+" + std::to_string((start.time - seconds).count()) + "ms",
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, RecordingStartTest,
    testing::Values(StartCase{"OptionWinsOverName", "2022-01-01T00:00:00",
                              "satnogs_1_2019-06-01T12-34-56.ogg", 480000, 48000,
                              "2022-01-01T00:00:00Z+0ms", StartFrom::kOption},
                    StartCase{"OptionWinsOverTime", "2022-01-01T00:00:00", "pass.wav", 480000,
                              48000, "2022-01-01T00:00:00Z+0ms", StartFrom::kOption},
                    StartCase{"Name", std::nullopt, "satnogs_1_2019-06-01T12-34-56.ogg", 480000,
                              48000, "2019-06-01T12:34:56Z+0ms", StartFrom::kSatnogsName},
                    // 90 s of audio written until 10:00:00.250.
                    StartCase{"TimeLessDuration", std::nullopt, "pass.wav", 90 * 48000, 48000,
                              "2021-03-04T09:58:30Z+250ms", StartFrom::kModificationTime},
                    // 1.5 s at 8000 Hz.
                    StartCase{"PartSecond", std::nullopt, "pass.wav", 12000, 8000,
                              "2021-03-04T09:59:58Z+750ms", StartFrom::kModificationTime},
                    StartCase{"Empty", std::nullopt, "pass.wav", 0, 8000,
                              "2021-03-04T10:00:00Z+250ms", StartFrom::kModificationTime}),
    [](const auto& info) { return std::string(info.param.name); });

// A sample position, its rate, and the milliseconds after the start that it is expected to mark.
struct SampleCase {
    std::int64_t end_sample;
    int rate;
    std::int64_t ms;
};

class SampleTimeTest : public testing::TestWithParam<SampleCase> {};

// The offset is end_sample * 1000 / rate, rounded down. So 47999 at 48000 Hz gives 999 ms, not
// 1000, and 12345 at 8000 Hz is 1543.125, which gives 1543.
TEST_P(SampleTimeTest, StartPlusPosition) {
    const Milliseconds start{At("2021-03-04T10:00:00")};
    EXPECT_EQ((SampleTime(start, GetParam().end_sample, GetParam().rate) - start).count(),
              GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, SampleTimeTest,
    testing::Values(SampleCase{0, 48000, 0}, SampleCase{47999, 48000, 999},
                    SampleCase{48000, 48000, 1000}, SampleCase{12345, 8000, 1543},
                    SampleCase{44100 * 3600 + 22050, 44100, 3600500},
                    // Two weeks at 192 kHz: no overflow of samples times 1000.
                    SampleCase{std::int64_t{192000} * 1209600, 192000, 1209600000}));

}  // namespace
}  // namespace okris::audio
