// zandorix-bench's main: Google Benchmark's own, except that a benchmark ending in an error (a
// request the server refused, a missing file) fails the run, so a benchmark that stopped
// measuring what it names cannot pass unnoticed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

template <class Reporter>
class FailingOnError : public Reporter {
 public:
  using Reporter::Reporter;
  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    for (const auto& run : runs)
      if (run.error_occurred) {
        ++errors;
        std::fprintf(stderr, "zandorix-bench: %s failed: %s\n", run.benchmark_name().c_str(),
                     run.error_message.c_str());
      }
    Reporter::ReportRuns(runs);
  }
  int errors = 0;
};

// The display format asked for, read before the library takes its flags out of argv.
std::string_view formatFlag(int argc, char** argv) {
  constexpr std::string_view kFlag = "--benchmark_format=";
  for (int i = 1; i < argc; ++i)
    if (std::string_view arg = argv[i]; arg.starts_with(kFlag)) return arg.substr(kFlag.size());
  return "console";
}

template <class Reporter>
int runAll(Reporter&& reporter) {
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.errors ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view format = formatFlag(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (format == "json") return runAll(FailingOnError<benchmark::JSONReporter>());
  if (format != "console") {
    std::fprintf(stderr, "zandorix-bench: --benchmark_format is console or json\n");
    return 2;
  }
  const auto colour = ::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                              : benchmark::ConsoleReporter::OO_None;
  return runAll(FailingOnError<benchmark::ConsoleReporter>(colour));
}
