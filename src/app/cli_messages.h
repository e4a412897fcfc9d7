// okris-cli's exit statuses and its messages on standard error, for every command it runs.
#pragma once

#include <cstdio>
#include <string_view>

namespace okris::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitWaiting = 3;  // --forward: beacons are still waiting

inline void PrintError(std::string_view message) {
    std::fprintf(stderr, "okris-cli: %.*s\n", static_cast<int>(message.size()), message.data());
}

inline int UsageError(std::string_view message) {
    PrintError(message);
    std::fputs("Try 'okris-cli --help'.\n", stderr);
    return kExitUsage;
}

}  // namespace okris::cli
