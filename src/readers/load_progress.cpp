/*
 * Implements the load pacer's clock checks and the status text of a long load.
 */
#include "readers/load_progress.h"

#include <utility>

namespace okris {

LoadPacer::LoadPacer(SteadyClock clock) : clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
    // Both stamps start equal, so ShowsProgress stays false until a ProgressDue call lands more
    // than kQuietLoad after the start.
    start_ = last_progress_ = clock_();
}

bool LoadPacer::ProgressDue() {
    const auto now = clock_();
    if (now - last_progress_ < kProgressInterval) return false;
    last_progress_ = now;
    return true;
}

std::string LoadProgressText(const LoadStep& step) {
    const std::uint64_t percent =
        step.total == 0 ? 0 : (step.done >= step.total ? 100 : step.done * 100 / step.total);
    std::string text(step.path);
    text += " (file " + std::to_string(step.file_index + 1) + " of " +
            std::to_string(step.file_count) + ", ";
    if (!step.in_seconds)
        text += std::to_string(percent) + " %)";
    else if (step.total > 0)
        text += std::to_string(step.done) + " s of " + std::to_string(step.total) + " s)";
    else
        text += std::to_string(step.done) + " s)";
    return text;
}

}  // namespace okris
