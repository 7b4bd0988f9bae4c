#pragma once
// Latencies in log-linear buckets: exact below 128 µs, then 128 buckets per power of two (under
// 1 % error) up to about 12 days, so an overloaded server's seconds of queueing read as what
// they are. One per thread, merged at the end, so recording is a single increment.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace zx::load {

class LatencyHistogram {
 public:
  static constexpr int kSubBits = 7;
  static constexpr std::uint64_t kSub = 1u << kSubBits;  // buckets per power of two
  static constexpr int kMaxExponent = 33;                // 2^40 µs
  static constexpr std::size_t kBuckets = kSub * (kMaxExponent + 2);

  LatencyHistogram() : counts_(kBuckets, 0) {}
  void record(std::int64_t micros) {
    ++counts_[bucketOf(micros)];
    ++total_;
    maxUs_ = std::max(maxUs_, micros);
  }
  void merge(const LatencyHistogram& o) {
    for (std::size_t i = 0; i < kBuckets; ++i) counts_[i] += o.counts_[i];
    total_ += o.total_;
    maxUs_ = std::max(maxUs_, o.maxUs_);
  }
  // Upper edge of the bucket holding quantile q, in milliseconds (never above the maximum).
  double quantileMs(double q) const {
    if (total_ == 0) return 0;
    const auto rank = static_cast<std::uint64_t>(q * static_cast<double>(total_ - 1)) + 1;
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < kBuckets; ++i) {
      seen += counts_[i];
      if (seen >= rank)
        return static_cast<double>(std::min<std::int64_t>(upperEdgeUs(i), maxUs_)) / 1000.0;
    }
    return maxMs();
  }
  double maxMs() const { return static_cast<double>(maxUs_) / 1000.0; }
  std::uint64_t total() const { return total_; }

  static std::size_t bucketOf(std::int64_t micros) {
    const auto v = static_cast<std::uint64_t>(std::max<std::int64_t>(micros, 0));
    if (v < kSub) return static_cast<std::size_t>(v);
    const int exponent = std::min(static_cast<int>(std::bit_width(v)) - 1 - kSubBits, kMaxExponent);
    const std::uint64_t sub = std::min<std::uint64_t>(v >> exponent, 2 * kSub - 1);
    return static_cast<std::size_t>(kSub * static_cast<std::uint64_t>(exponent) + sub);
  }
  // The largest value of bucket `i`, plus one: every value in it is below.
  static std::int64_t upperEdgeUs(std::size_t i) {
    if (i < kSub) return static_cast<std::int64_t>(i) + 1;
    const std::size_t exponent = i / kSub - 1;
    const std::uint64_t sub = kSub + i % kSub;
    return static_cast<std::int64_t>((sub + 1) << exponent);
  }

 private:
  std::vector<std::uint64_t> counts_;
  std::uint64_t total_ = 0;
  std::int64_t maxUs_ = 0;
};

}  // namespace zx::load
