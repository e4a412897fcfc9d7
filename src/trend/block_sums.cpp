#include "trend/block_sums.h"

#include <array>

namespace okris {
namespace {

struct TwoSum {
    double sum;
    double error;  // a + b == sum + error exactly (Knuth)
};

TwoSum Add(double a, double b) {
    const double sum = a + b;
    const double b_part = sum - a;
    return {sum, (a - (sum - b_part)) + (b - b_part)};
}

// Compensated: the error of every addition is kept and added at the end. Four independent sums
// in turn, so the additions do not wait for each other; then the four are added, compensated too.
double DirectSum(std::span<const double> values) {
    constexpr std::size_t kLanes = 4;
    std::array<double, kLanes> sums{}, compensations{};
    std::size_t k = 0;
    for (; k + kLanes <= values.size(); k += kLanes) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            const TwoSum added = Add(sums[lane], values[k + lane]);
            sums[lane] = added.sum;
            compensations[lane] += added.error;
        }
    }
    for (; k < values.size(); ++k) {
        const TwoSum added = Add(sums[0], values[k]);
        sums[0] = added.sum;
        compensations[0] += added.error;
    }
    double sum = 0, compensation = 0;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        const TwoSum added = Add(sum, sums[lane]);
        sum = added.sum;
        compensation += added.error + compensations[lane];
    }
    return sum + compensation;
}

}  // namespace

void BlockSums::Append(std::span<const double> values, std::size_t count_before) {
    std::size_t count = count_before;
    for (const double value : values) {
        const TwoSum added = Add(total_.hi, value);
        const TwoSum normal = Add(added.sum, total_.lo + added.error);
        total_ = {normal.sum, normal.error};
        if (++count % kBlock == 0) sums_.push_back(total_);
    }
}

double BlockSums::Over(std::span<const double> all, std::size_t begin, std::size_t end) const {
    if (end - begin <= kDirectSum) return DirectSum(all.subspan(begin, end - begin));
    // Whole blocks from their running sums, the ends directly.
    const std::size_t first_block = (begin + kBlock - 1) / kBlock, last_block = end / kBlock;
    const Sum& a = sums_[first_block];
    const Sum& b = sums_[last_block];
    const TwoSum middle = Add(b.hi, -a.hi);
    const double head = DirectSum(all.subspan(begin, first_block * kBlock - begin));
    const double tail = DirectSum(all.subspan(last_block * kBlock, end - last_block * kBlock));
    const TwoSum with_ends = Add(middle.sum, head + tail);
    return with_ends.sum + (with_ends.error + middle.error + (b.lo - a.lo));
}

}  // namespace okris
