#pragma once
// Latencies in 10 µs buckets up to 2 s (beyond counts in the last bucket); one per thread,
// merged at the end, so recording is a single increment.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zx::load {

class LatencyHistogram {
 public:
  static constexpr std::int64_t kBucketUs = 10;
  static constexpr std::size_t kBuckets = 200000;

  LatencyHistogram() : counts_(kBuckets, 0) {}
  void record(std::int64_t micros) {
    const auto b =
        static_cast<std::size_t>(std::clamp<std::int64_t>(micros / kBucketUs, 0, kBuckets - 1));
    ++counts_[b];
    ++total_;
    maxUs_ = std::max(maxUs_, micros);
  }
  void merge(const LatencyHistogram& o) {
    for (std::size_t i = 0; i < kBuckets; ++i) counts_[i] += o.counts_[i];
    total_ += o.total_;
    maxUs_ = std::max(maxUs_, o.maxUs_);
  }
  // Upper edge of the bucket holding quantile q, in milliseconds.
  double quantileMs(double q) const {
    if (total_ == 0) return 0;
    const auto rank = static_cast<std::uint64_t>(q * static_cast<double>(total_ - 1)) + 1;
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < kBuckets; ++i) {
      seen += counts_[i];
      if (seen >= rank) return static_cast<double>((i + 1) * kBucketUs) / 1000.0;
    }
    return static_cast<double>(maxUs_) / 1000.0;
  }
  double maxMs() const { return static_cast<double>(maxUs_) / 1000.0; }
  std::uint64_t total() const { return total_; }

 private:
  std::vector<std::uint64_t> counts_;
  std::uint64_t total_ = 0;
  std::int64_t maxUs_ = 0;
};

}  // namespace zx::load
