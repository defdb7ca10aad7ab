// The main of the benchmarks built on Google Benchmark: in quick mode each
// row runs for the least time the library allows, and the program fails when
// no row ran or a row reported an error.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

#include "bench_quick.h"

namespace qvbench {

inline std::atomic<int>& Errors() {
  static std::atomic<int> errors{0};
  return errors;
}

// SkipWithError that also fails the program: the library's own report of a
// skipped row does not change its exit status.
inline void Fail(benchmark::State& state, const char* why) {
  ++Errors();
  state.SkipWithError(why);
}

// Rows register before this runs (in main, once what they time exists).
inline int RunBenchmarks(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string quickTime = "--benchmark_min_time=0.0001";
  if (Quick()) args.insert(args.begin() + 1, quickTime.data());
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  const size_t rows = benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Errors() > 0) {
    std::fprintf(stderr, "%d rows failed\n", Errors().load());
    return 1;
  }
  return Finish(static_cast<int>(rows));
}

}  // namespace qvbench
