#!/usr/bin/env bash
# Builds the test programs listed in cmake/sanitized-tests.txt under
# AddressSanitizer and ThreadSanitizer and runs them; with clang present,
# also gives the store reader a short libFuzzer run.
set -euo pipefail
cd "$(dirname "$0")/.."
tsan_supp="$PWD/cmake/tsan-suppressions.txt"
mapfile -t rows < <(grep -vE '^\s*(#|$)' cmake/sanitized-tests.txt)
targets=()
for r in "${rows[@]}"; do targets+=("${r%% *}"); done

run_in() {  # folder, command...
  local dir=$1; shift
  mkdir -p "$dir/xdg-runtime" "$dir/test-tmp" && chmod 700 "$dir/xdg-runtime"
  ( cd "$dir" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/xdg-runtime" QV_TEST_TMP="$PWD/test-tmp" \
    ASAN_OPTIONS=detect_leaks=1 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$tsan_supp" "$@" )
}

for kind in address thread; do
  dir="build-$kind"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE="$kind" -DQV_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
  for r in "${rows[@]}"; do
    echo "== $r (${kind} sanitizer)"
    read -r -a cmd <<<"$r"
    run_in "$dir" "bin/${cmd[0]}" "${cmd[@]:1}"
  done
done

if command -v clang++ >/dev/null; then
  dir=build-fuzz
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_LIBFUZZER=ON \
    -DQV_SANITIZE=address -DQV_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target store_fuzz
  echo "== store_fuzz (libFuzzer, 20 s)"
  run_in "$dir" bin/store_fuzz -max_total_time=20 -max_len=4096 > "$dir/store_fuzz.log" 2>&1 || { tail -40 "$dir/store_fuzz.log"; exit 1; }
  tail -1 "$dir/store_fuzz.log"
fi
