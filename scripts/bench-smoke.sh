#!/usr/bin/env bash
# Runs every benchmark of a build once in its quick mode (QV_BENCH_QUICK=1:
# a short pass over every row, targets not enforced) and fails if any fails,
# for instance by timing no rows. Each one's output is kept in
# BUILD/bench-smoke/NAME.log.
#
#   scripts/bench-smoke.sh BUILD_DIR
set -uo pipefail

if [[ $# -ne 1 || ! -d "$1/bin" ]]; then
  echo "usage: $0 BUILD_DIR (a build with the benchmarks on)" >&2
  exit 2
fi
bin="$(cd "$1/bin" && pwd)"
logs="$(cd "$1" && pwd)/bench-smoke"
mkdir -p "$logs"
export QV_BENCH_QUICK=1 QT_QPA_PLATFORM=offscreen

mapfile -t benches < <(find "$bin" -maxdepth 1 -type f -name '*_bench' -perm -u+x | sort)
if [[ ${#benches[@]} -eq 0 ]]; then
  echo "no benchmarks in $bin" >&2
  exit 1
fi

failed=()
start=$SECONDS
for bench in "${benches[@]}"; do
  name="$(basename "$bench")"
  began=$SECONDS
  # A hung benchmark fails instead of holding CI.
  timeout --kill-after=10 300 "$bench" >"$logs/$name.log" 2>&1
  status=$?
  if [[ $status -eq 0 ]]; then
    printf '%-26s ok      %4d s\n' "$name" $((SECONDS - began))
  else
    printf '%-26s FAILED  %4d s (exit %d)\n' "$name" $((SECONDS - began)) "$status"
    tail -n 20 "$logs/$name.log" | sed 's/^/    /'
    failed+=("$name")
  fi
done
echo "${#benches[@]} benchmarks in $((SECONDS - start)) s"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
