// A window stand-in for channel selection: key states handed out from a script.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "model/ui_host.h"

namespace okris::test_support {

// Key states handed out in order per key; 0 once a key's script is used up. Every query is
// logged, so a test can check which keys were asked and how often.
class ScriptedKeys : public UiHost {
  public:
    std::map<ChartKey, std::deque<std::int16_t>> script;
    std::vector<ChartKey> queries;

    std::int16_t QueryKeyState(ChartKey key) override {
        queries.push_back(key);
        auto& states = script[key];
        if (states.empty()) return 0;
        const std::int16_t s = states.front();
        states.pop_front();
        return s;
    }
};

}  // namespace okris::test_support
