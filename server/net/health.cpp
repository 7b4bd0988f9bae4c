/*
 * Reads this process's memory and CPU use from the Linux kernel, giving 0 when a read fails.
 */
#include "server/net/health.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace zx::server::net {

std::size_t residentKb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  const int n = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  if (n != 2) return 0;
  // statm counts pages: 1000 resident pages of 4096 bytes are 4000 KiB.
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024;
}

double cpuSeconds() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  auto seconds = [](const timeval& t) {
    // 2 s and 500000 us become 2.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace zx::server::net
