// Running sums of a series' values at every 64th value, kept as double-double (hi + lo): the sum
// of any index range is then the difference of two of them plus fewer than 128 values summed
// directly, O(1) however long the range, and as precise as a direct compensated sum even where a
// million large values make the running sums huge. 16 bytes per 64 values: 0.25 bytes a value,
// 250 KB per million.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace okris {

class BlockSums {
  public:
    // `values` are the series' values after the first `count_before` ones already summed.
    void Append(std::span<const double> values, std::size_t count_before);
    void Reserve(std::size_t count) { sums_.reserve(count / kBlock + 1); }
    // The sum of all[begin, end); `all` holds every value appended so far.
    double Over(std::span<const double> all, std::size_t begin, std::size_t end) const;

  private:
    struct Sum {
        double hi = 0;
        double lo = 0;
    };
    static constexpr std::size_t kBlock = 64;
    // Ranges up to this long are summed directly: as cheap as the two ends of a longer one.
    static constexpr std::size_t kDirectSum = 2 * kBlock;

    Sum total_;                  // of every value
    std::vector<Sum> sums_{{}};  // sums_[b]: of the first b * kBlock values
};

}  // namespace okris
