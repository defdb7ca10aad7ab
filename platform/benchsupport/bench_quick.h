// QV_BENCH_QUICK=1 (set by scripts/bench-smoke.sh) asks a benchmark for one
// short pass over every row it has: CI sees each one run and time what it
// names without paying for a measurement. Targets are still printed but do
// not fail a quick run: one pass on a busy machine says nothing of speed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qvbench {

inline bool Quick() {
  const char* value = std::getenv("QV_BENCH_QUICK");
  return value && *value && std::strcmp(value, "0") != 0;
}

// The exit status for a run that timed rows rows: a benchmark that timed
// nothing fails, whatever else went well.
inline int Finish(int rows, int status = 0) {
  if (rows > 0) return status;
  std::fprintf(stderr, "no rows were timed\n");
  return 1;
}

// A missed target fails a full run with status 2, never a quick one.
inline int Verdict(bool met) { return met || Quick() ? 0 : 2; }

}  // namespace qvbench
