// An append-only sequence in fixed-size blocks: growing never moves or copies what is stored,
// so a million records cost no reallocation peaks, and elements keep their addresses. A block's
// memory is left as the allocator gives it; each element is constructed only when appended.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace okris {

template <typename T, std::size_t BlockSize = 1024>
class ChunkedVector {
  public:
    ChunkedVector() = default;
    ChunkedVector(ChunkedVector&& other) noexcept
        : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)) {}
    ChunkedVector& operator=(ChunkedVector&& other) noexcept {
        if (this != &other) {
            clear();
            blocks_ = std::move(other.blocks_);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ChunkedVector(const ChunkedVector&) = delete;
    ChunkedVector& operator=(const ChunkedVector&) = delete;
    ~ChunkedVector() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Appends an element made from `args` and returns it.
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (size_ / BlockSize >= blocks_.size())
            blocks_.push_back(std::make_unique_for_overwrite<Storage[]>(BlockSize));
        T* slot = std::construct_at(Slot(size_), std::forward<Args>(args)...);
        ++size_;
        return *slot;
    }
    void push_back(const T& value) { emplace_back(value); }

    T& operator[](std::size_t i) { return *std::launder(Slot(i)); }
    const T& operator[](std::size_t i) const {
        return *std::launder(const_cast<ChunkedVector*>(this)->Slot(i));
    }

    void clear() {
        for (std::size_t i = 0; i < size_; ++i) std::destroy_at(&(*this)[i]);
        blocks_.clear();
        size_ = 0;
    }

  private:
    struct Storage {
        alignas(T) std::byte bytes[sizeof(T)];
    };
    T* Slot(std::size_t i) {
        return reinterpret_cast<T*>(blocks_[i / BlockSize][i % BlockSize].bytes);
    }

    std::vector<std::unique_ptr<Storage[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace okris
