#pragma once
// main() of the benchmark programs: google benchmark's own, except that a benchmark stopped with
// SkipWithError makes the program exit non-zero, so that `make bench` cannot pass a run that
// failed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <vector>

namespace bench {

class TErrorCountingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: in a file their codes would start the goal lines that make bench
  // collects.
  TErrorCountingReporter()
      : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.error_occurred) ++errors_;
    ConsoleReporter::ReportRuns(runs);
  }
  int Errors() const { return errors_; }

 private:
  int errors_ = 0;
};

inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TErrorCountingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.Errors() == 0 ? 0 : 1;
}

}  // namespace bench
