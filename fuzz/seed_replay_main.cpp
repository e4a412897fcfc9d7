// Replays a fuzz target's seed corpus once, as libFuzzer's -runs=0 does, for builds without
// libFuzzer (gcc with ASan and UBSan): the empty input, then every file of the given folders in
// name order, each in a buffer of exactly its size so a read past the end is reported. A crash, a
// sanitizer report, a leak at exit or an unreadable seed fails the run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// Exactly the file's size is allocated, so ASan sees the end of the input.
bool ReadWhole(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes = std::vector<std::uint8_t>(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return in.gcount() == static_cast<std::streamsize>(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> seeds;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        fs::recursive_directory_iterator it(argv[i], error), end;
        if (error) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.message().c_str());
            return 1;
        }
        for (; it != end; it.increment(error)) {
            if (error) {
                std::fprintf(stderr, "%s: %s\n", argv[i], error.message().c_str());
                return 1;
            }
            if (it->is_regular_file()) seeds.push_back(it->path());
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds found\n");
        return 1;
    }
    std::sort(seeds.begin(), seeds.end());

    const std::uint8_t none = 0;
    LLVMFuzzerTestOneInput(&none, 0);
    for (const fs::path& seed : seeds) {
        std::vector<std::uint8_t> bytes;
        if (!ReadWhole(seed, bytes)) {
            std::fprintf(stderr, "%s: cannot be read\n", seed.c_str());
            return 1;
        }
        std::fprintf(stderr, "seed %s (%zu bytes)\n", seed.c_str(), bytes.size());
        // An empty file: a pointer that may not be read, as libFuzzer passes.
        LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "%zu seeds replayed\n", seeds.size());
    return 0;
}
