// An append-only sequence in fixed-size blocks: growing never moves or copies what is stored,
// so a million records cost no reallocation peaks, and elements keep their addresses.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace okris {

template <typename T, std::size_t BlockSize = 1024>
class ChunkedVector {
  public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Appends a value-initialised element and returns it.
    T& emplace_back() {
        if (size_ / BlockSize >= blocks_.size())
            blocks_.push_back(std::make_unique<T[]>(BlockSize));
        T& slot = blocks_[size_ / BlockSize][size_ % BlockSize];
        ++size_;
        return slot;
    }
    void push_back(const T& value) { emplace_back() = value; }

    T& operator[](std::size_t i) { return blocks_[i / BlockSize][i % BlockSize]; }
    const T& operator[](std::size_t i) const { return blocks_[i / BlockSize][i % BlockSize]; }

    void clear() {
        blocks_.clear();
        size_ = 0;
    }

  private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace okris
