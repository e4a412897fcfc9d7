// The light of a status indicator, worse later: grey while off, green while all is well, amber
// while something waits, red while something fails.
#pragma once

namespace okris {

enum class StatusLight { Off, Ok, Waiting, Trouble };

}  // namespace okris
