// A whole file read into memory in one go; a failure comes back as data, never as output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace okris {

struct FileBytes {
    std::vector<std::uint8_t> bytes;
    bool ok = false;
    std::string error;  // why not, in words (UTF-8), when !ok
};

FileBytes ReadWholeFile(const std::string& path);

}  // namespace okris
