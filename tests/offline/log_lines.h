#pragma once
// The log lines written while a LogLines lives, for tests of diagnostic lines.

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace zx::offline::testing {

// Collects the log lines written while it lives.
class LogLines {
 public:
  LogLines() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(512)) {
    spdlog::default_logger()->sinks().push_back(sink_);
  }
  ~LogLines() {
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  int count(const std::string& text) const {
    auto lines = sink_->last_raw();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& m) {
      return std::string_view(m.payload.data(), m.payload.size()) == text;
    }));
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

}  // namespace zx::offline::testing
