// Memory for the large blocks that are filled once, front to back (the frame archive). On Linux a
// block is aligned to the 2 MiB huge page and offered to the kernel for transparent huge pages, so
// filling it costs one page fault per 2 MiB instead of one per 4 KiB; on a virtual machine those
// faults were most of the time of decoding into a fresh store. Where the kernel declines, or
// elsewhere, the block is ordinary memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace okris {

struct FreeHugePageBlock {
    void operator()(std::uint8_t* block) const noexcept;
};
using HugePageBlock = std::unique_ptr<std::uint8_t[], FreeHugePageBlock>;

// At least `bytes` uninitialised bytes. Throws std::bad_alloc.
HugePageBlock AllocateHugePageBlock(std::size_t bytes);

}  // namespace okris
