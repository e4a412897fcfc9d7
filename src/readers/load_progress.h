// Pacing for a load shown in a window: run the window's events at most every kPumpInterval, and
// name the progress in the status line once the load has taken longer than kQuietLoad.
#pragma once

#include <chrono>
#include <string>

#include "model/steady_clock.h"
#include "readers/load_observer.h"

namespace okris {

class LoadPacer {
  public:
    static constexpr std::chrono::milliseconds kPumpInterval{50};
    static constexpr std::chrono::milliseconds kQuietLoad{500};

    // The load starts now; an empty clock means std::chrono::steady_clock.
    explicit LoadPacer(SteadyClock clock = {});

    // True at most once per kPumpInterval: the caller should run its events now.
    bool PumpDue();
    // True once the load has run longer than kQuietLoad (as of the last PumpDue).
    bool ShowsProgress() const { return last_pump_ - start_ > kQuietLoad; }

  private:
    SteadyClock clock_;
    std::chrono::steady_clock::time_point start_, last_pump_;
};

// "<path> (file k of n, p %)": the status line of a long load.
std::string LoadProgressText(const LoadStep& step);

}  // namespace okris
