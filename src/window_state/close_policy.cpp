#include "window_state/close_policy.h"

namespace okris {

// The checks run in a fixed order and the first true one decides: a window that is loading and
// live at once cancels the load first, and Close comes only when every earlier check passes.
CloseStep NextCloseStep(const CloseFacts& facts) {
    if (facts.loading) return CloseStep::CancelLoad;
    if (facts.live_running) return CloseStep::StopLiveRun;
    if (facts.unwritten_kept) return CloseStep::KeepUnwrittenFrames;
    if (facts.unwritten_frames > 0) return CloseStep::SettleUnwrittenFrames;
    if (!facts.forwarding_stopped) return CloseStep::AwaitForwardingAnswers;
    if (facts.answers_on_their_way) return CloseStep::WaitForAnswers;
    return CloseStep::Close;
}

}  // namespace okris
