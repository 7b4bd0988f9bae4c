// What one small write on a loopback TCP connection costs the writer, on its own: the floor under
// the relay's cost per delivered event when each delivery is its own write (players' sends spread
// over time). On loopback the writer's system call also runs the receiving side's TCP input and
// wakes the reader, so the figure includes work a network card and the peer's machine would do.
//
// Timed: the thread CPU time of the write() call alone (manual time). "Sleeping" waits between
// writes until the reader has read and gone back to epoll_wait, as a quiet player's client
// does; "Busy" writes back to back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// `count` connected loopback pairs; the reader's ends are read by one thread in epoll_wait.
class LoopbackPairs {
 public:
  explicit LoopbackPairs(int count) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, count);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    epoll_ = ::epoll_create1(0);
    for (int i = 0; i < count; ++i) {
      const int w = ::socket(AF_INET, SOCK_STREAM, 0);
      ::connect(w, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      const int one = 1;
      ::setsockopt(w, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      const int r = ::accept(listener, nullptr, nullptr);
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = r;
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, r, &ev);
      writers_.push_back(w);
      readers_.push_back(r);
    }
    ::close(listener);
    reader_ = std::thread([this] { readLoop(); });
  }

  ~LoopbackPairs() {
    stop_ = true;
    for (int w : writers_) ::shutdown(w, SHUT_WR);  // wakes the reader
    reader_.join();
    for (int fd : writers_) ::close(fd);
    for (int fd : readers_) ::close(fd);
    ::close(epoll_);
  }

  int writer(std::size_t i) const { return writers_[i % writers_.size()]; }
  std::uint64_t readBytes() const { return readBytes_.load(std::memory_order_acquire); }
  bool readerAsleep() const { return asleep_.load(std::memory_order_acquire); }

 private:
  void readLoop() {
    std::vector<epoll_event> events(64);
    char buffer[4096];
    while (!stop_) {
      asleep_.store(true, std::memory_order_release);
      const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 100);
      asleep_.store(false, std::memory_order_release);
      for (int i = 0; i < n; ++i) {
        const ssize_t got = ::read(events[i].data.fd, buffer, sizeof buffer);
        if (got > 0)
          readBytes_.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_release);
      }
    }
  }

  int epoll_ = -1;
  std::vector<int> writers_;
  std::vector<int> readers_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> asleep_{false};
  std::atomic<std::uint64_t> readBytes_{0};
};

constexpr std::size_t kEventBytes = 32;  // a relayed 20-byte event with its frame headers

void waitUntilRead(const LoopbackPairs& pairs, std::uint64_t bytes) {
  while (pairs.readBytes() < bytes || !pairs.readerAsleep()) std::this_thread::yield();
}

void BM_LoopbackWriteToSleepingReader(benchmark::State& state) {
  LoopbackPairs pairs(static_cast<int>(state.range(0)));
  const char message[kEventBytes] = {};
  std::uint64_t written = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const double before = threadCpuSeconds();
    written += static_cast<std::uint64_t>(::write(pairs.writer(i++), message, sizeof message));
    state.SetIterationTime(threadCpuSeconds() - before);
    waitUntilRead(pairs, written);
  }
}
BENCHMARK(BM_LoopbackWriteToSleepingReader)->Arg(1)->Arg(1000)->UseManualTime();

void BM_LoopbackWriteBackToBack(benchmark::State& state) {
  LoopbackPairs pairs(static_cast<int>(state.range(0)));
  const char message[kEventBytes] = {};
  std::size_t i = 0;
  for (auto _ : state) {
    const double before = threadCpuSeconds();
    benchmark::DoNotOptimize(::write(pairs.writer(i++), message, sizeof message));
    state.SetIterationTime(threadCpuSeconds() - before);
  }
}
BENCHMARK(BM_LoopbackWriteBackToBack)->Arg(1000)->UseManualTime();

}  // namespace
