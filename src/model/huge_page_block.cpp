#include "model/huge_page_block.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace okris {
namespace {
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
}

void FreeHugePageBlock::operator()(std::uint8_t* block) const noexcept {
    std::free(block);
}

HugePageBlock AllocateHugePageBlock(std::size_t bytes) {
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* block = std::aligned_alloc(kHugePageBytes, rounded == 0 ? kHugePageBytes : rounded);
    if (block == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: a refusal leaves ordinary pages, which work the same.
    madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return HugePageBlock(static_cast<std::uint8_t*>(block));
}

}  // namespace okris
