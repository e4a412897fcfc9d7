// The window's way to closing, step by step, from what it finds before each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_state/close_policy.h"

namespace okris {
namespace {

struct StepCase {
    const char* name;
    CloseFacts facts;
    CloseStep step;
};

class NextCloseStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(NextCloseStepTest, TakesTheFirstStepStillDue) {
    const StepCase& c = GetParam();
    EXPECT_EQ(NextCloseStep(c.facts), c.step);
}

INSTANTIATE_TEST_SUITE_P(
    Facts, NextCloseStepTest,
    testing::Values(
        StepCase{"NothingToSettle", {.forwarding_stopped = true}, CloseStep::Close},
        StepCase{"ForwardingFirst", {}, CloseStep::AwaitForwardingAnswers},
        StepCase{"LoadBeforeAll",
                 {.loading = true, .live_running = true, .unwritten_frames = 4},
                 CloseStep::CancelLoad},
        StepCase{
            "Receiving", {.live_running = true, .unwritten_frames = 4}, CloseStep::StopLiveRun},
        StepCase{"UnwrittenFrames", {.unwritten_frames = 4}, CloseStep::SettleUnwrittenFrames},
        StepCase{"QuestionLeftOpen",
                 {.unwritten_frames = 4, .unwritten_kept = true},
                 CloseStep::KeepUnwrittenFrames},
        StepCase{"AnswersOnTheirWay",
                 {.forwarding_stopped = true, .answers_on_their_way = true},
                 CloseStep::WaitForAnswers}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's loop: each step changes the facts as the window's own action would.
struct Outcomes {
    bool user_answers = true;  // the question about unwritten frames
    bool answers_due = false;  // forwarding awaits answers when stopped
};

std::vector<CloseStep> Walk(CloseFacts facts, Outcomes outcomes) {
    std::vector<CloseStep> steps;
    for (int guard = 0; guard < 10; ++guard) {
        const CloseStep step = NextCloseStep(facts);
        steps.push_back(step);
        switch (step) {
            case CloseStep::StopLiveRun:
                facts.live_running = false;
                break;
            case CloseStep::SettleUnwrittenFrames:
                if (outcomes.user_answers)
                    facts.unwritten_frames = 0;  // written, saved or lost: the run is let go
                else
                    facts.unwritten_kept = true;
                break;
            case CloseStep::AwaitForwardingAnswers:
                facts.forwarding_stopped = true;
                facts.answers_on_their_way = outcomes.answers_due;
                break;
            case CloseStep::CancelLoad:
            case CloseStep::KeepUnwrittenFrames:
            case CloseStep::WaitForAnswers:
            case CloseStep::Close:
                return steps;
        }
    }
    ADD_FAILURE() << "the close does not end";
    return steps;
}

TEST(ClosePolicyTest, StopsReceivingSettlesFramesThenAwaitsForwarding) {
    using enum CloseStep;
    const CloseFacts connected{.live_running = true, .unwritten_frames = 3};
    EXPECT_EQ(Walk(connected, {}),
              (std::vector{StopLiveRun, SettleUnwrittenFrames, AwaitForwardingAnswers, Close}));
    EXPECT_EQ(
        Walk(connected, {.answers_due = true}),
        (std::vector{StopLiveRun, SettleUnwrittenFrames, AwaitForwardingAnswers, WaitForAnswers}));
    // The window stays; forwarding is left alone, the next close asks again.
    EXPECT_EQ(Walk(connected, {.user_answers = false}),
              (std::vector{StopLiveRun, SettleUnwrittenFrames, KeepUnwrittenFrames}));
    EXPECT_EQ(Walk({.live_running = true}, {}),
              (std::vector{StopLiveRun, AwaitForwardingAnswers, Close}));
    // A load keeps the window; its end closes it again.
    EXPECT_EQ(Walk({.loading = true, .live_running = true}, {}), (std::vector{CancelLoad}));
}

}  // namespace
}  // namespace okris
