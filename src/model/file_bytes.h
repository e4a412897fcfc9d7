// A file read into memory whole, or handed on in blocks; a failure comes back as data, never as
// output.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace okris {

struct FileBytes {
    std::vector<std::uint8_t> bytes;
    bool ok = false;
    std::string error;  // why not, in words (UTF-8), when !ok
};

FileBytes ReadWholeFile(const std::string& path);

struct FileReadStatus {
    bool ok = false;
    std::string error;  // why not, in words (UTF-8), when !ok
};

using FileBlockHandler = std::function<void(std::span<const std::uint8_t>)>;

// The file's bytes to `on_block` in file order, at most `block_bytes` at a time (0: the whole file
// in one piece). Blocks handed on before a read error stay handed on.
FileReadStatus ReadFileBytes(const std::string& path, std::size_t block_bytes,
                             const FileBlockHandler& on_block);

}  // namespace okris
