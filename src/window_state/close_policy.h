// Closing the window: a load ends first, the live run stops, frames it could not write are settled
// as the user says, and answers from the forwarding destinations are awaited, so that a beacon a
// server took is not sent twice by the next run.
#pragma once

#include <cstdint>

namespace okris {

// What the window does next on its way to closing.
enum class CloseStep {
    CancelLoad,              // the window closes once the load is over: the records must not
                             // change under the questions that follow
    StopLiveRun,             // reception stops: nothing more is received
    SettleUnwrittenFrames,   // retried, saved elsewhere or lost, as the user says
    KeepUnwrittenFrames,     // the user left the question open: the window stays, frames kept
    AwaitForwardingAnswers,  // forwarding starts no more requests
    WaitForAnswers,          // the window stays until the answers came or the wait is over
    Close,
};

// The state of the close so far, as the window finds it before each step.
struct CloseFacts {
    bool loading = false;
    bool live_running = false;
    // Of the live run the window still holds.
    std::int64_t unwritten_frames = 0;
    // The question about them was closed without an answer.
    bool unwritten_kept = false;
    bool forwarding_stopped = false;
    // Forwarding, stopped, still waits for answers on their way.
    bool answers_on_their_way = false;
};

CloseStep NextCloseStep(const CloseFacts& facts);

// The status line when the window stays with frames it could not write.
inline constexpr char kUnwrittenFramesKeptText[] =
    "disconnected; the frames not written yet are kept and tried again";

}  // namespace okris
