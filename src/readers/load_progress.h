// Pacing for a load shown in a window: show its progress at most every kProgressInterval, and name
// it in the status line once the load has taken longer than kQuietLoad.
#pragma once

#include <chrono>
#include <string>

#include "model/steady_clock.h"
#include "readers/load_observer.h"

namespace okris {

class LoadPacer {
  public:
    static constexpr std::chrono::milliseconds kProgressInterval{50};
    static constexpr std::chrono::milliseconds kQuietLoad{500};

    // The load starts now; an empty clock means std::chrono::steady_clock.
    explicit LoadPacer(SteadyClock clock = {});

    // True at most once per kProgressInterval: the caller should show the progress now.
    bool ProgressDue();
    // True once the load has run longer than kQuietLoad (as of the last ProgressDue).
    bool ShowsProgress() const { return last_progress_ - start_ > kQuietLoad; }

  private:
    SteadyClock clock_;
    std::chrono::steady_clock::time_point start_, last_progress_;
};

// "<path> (file k of n, p %)", or "(file k of n, 12 s of 95 s)" for a recording being decoded:
// the status line of a long load.
std::string LoadProgressText(const LoadStep& step);

}  // namespace okris
