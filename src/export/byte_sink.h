// Where an export's bytes go: a file written atomically, or standard output for okris-cli.
#pragma once

#include <string_view>

namespace okris {

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // May buffer; a failure shows when the sink is finished (its own Commit or close).
    virtual void Write(std::string_view bytes) = 0;
};

}  // namespace okris
