// Pacing of a load shown in a window, on a clock the test moves, and the status text of a long one.
#include <gtest/gtest.h>

#include <chrono>

#include "readers/load_progress.h"

namespace okris {
namespace {

using std::chrono::milliseconds;

class LoadPacerTest : public testing::Test {
  protected:
    std::chrono::steady_clock::time_point now{};
    LoadPacer pacer{[this] { return now; }};
};

TEST_F(LoadPacerTest, PumpsAtMostOncePerInterval) {
    EXPECT_FALSE(pacer.ProgressDue());  // the load has only just started
    now += milliseconds(49);
    EXPECT_FALSE(pacer.ProgressDue());
    now += milliseconds(1);
    EXPECT_TRUE(pacer.ProgressDue());
    EXPECT_FALSE(pacer.ProgressDue());  // counted from the last showing, not from the start
    now += milliseconds(49);
    EXPECT_FALSE(pacer.ProgressDue());
    now += milliseconds(200);
    EXPECT_TRUE(pacer.ProgressDue());
}

TEST_F(LoadPacerTest, ShowsProgressOnceTheLoadHasTakenHalfASecond) {
    now += milliseconds(500);
    ASSERT_TRUE(pacer.ProgressDue());
    EXPECT_FALSE(pacer.ShowsProgress());
    now += milliseconds(50);
    ASSERT_TRUE(pacer.ProgressDue());
    EXPECT_TRUE(pacer.ShowsProgress());
}

struct TextCase {
    const char* name;
    LoadStep step;
    const char* text;
};

class LoadProgressTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(LoadProgressTextTest, NamesFileAndShareRead) {
    EXPECT_EQ(LoadProgressText(GetParam().step), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LoadProgressTextTest,
    testing::Values(
        TextCase{
            "BeforeTheBytesAreIn", {0, 3, "/cap/a.kss", 0, 0}, "/cap/a.kss (file 1 of 3, 0 %)"},
        TextCase{"RoundedDown", {1, 3, "/cap/b.kss", 999, 1000}, "/cap/b.kss (file 2 of 3, 99 %)"},
        TextCase{"Done", {2, 3, "c.csv", 7, 7}, "c.csv (file 3 of 3, 100 %)"},
        TextCase{"LargeFile",
                 {0, 1, "big.kss", std::uint64_t{3} << 40, std::uint64_t{4} << 40},
                 "big.kss (file 1 of 1, 75 %)"},
        TextCase{"RecordingSeconds",
                 {1, 2, "/rec/pass.wav", 12, 95, true},
                 "/rec/pass.wav (file 2 of 2, 12 s of 95 s)"},
        TextCase{"RecordingOfUnknownLength",
                 {0, 1, "pass.ogg", 7, 0, true},
                 "pass.ogg (file 1 of 1, 7 s)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace okris
