#!/usr/bin/env bash
# After scripts/test.sh has built and run the suite under AddressSanitizer in
# build-test: runs the programs listed in cmake/sanitized-tests.txt with leak
# checks there, builds and runs the ThreadSanitizer ones in build-thread, and
# with clang present gives the store and project readers short libFuzzer runs.
set -euo pipefail
cd "$(dirname "$0")/.."
tsan_supp="$PWD/cmake/tsan-suppressions.txt"
lsan_supp="$PWD/cmake/lsan-suppressions.txt"
mapfile -t rows < <(grep -vE '^\s*(#|$)' cmake/sanitized-tests.txt)

run_in() {  # folder, command... (a run that hangs is stopped after ten minutes and fails)
  local dir=$1; shift
  mkdir -p "$dir/xdg-runtime" "$dir/test-tmp" && chmod 700 "$dir/xdg-runtime"
  ( cd "$dir" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/xdg-runtime" QV_TEST_TMP="$PWD/test-tmp" \
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$lsan_supp" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$tsan_supp" \
    timeout -k 10 600 "$@" )
}

# Side by side, at most $slots at a time: each job's output goes to its own
# log, printed once all have ended (a failing job's last 60 lines).
slots=$(nproc)
names=() logs=() pids=()
running() {  # how many of the started jobs still run
  local n=0 p
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && n=$((n + 1)); done
  echo "$n"
}
start_job() {  # name, log, command...
  local name=$1 log=$2; shift 2
  while [ "$(running)" -ge "$slots" ]; do wait -n || true; done
  "$@" > "$log" 2>&1 &
  names+=("$name") logs+=("$log") pids+=("$!")
}
finish_jobs() {
  local failed=0 i
  for i in "${!pids[@]}"; do
    echo "== ${names[$i]}"
    if wait "${pids[$i]}"; then tail -2 "${logs[$i]}"; else tail -60 "${logs[$i]}"; failed=1; fi
  done
  names=() logs=() pids=()
  return $failed
}

# With clang present, the store and project readers get short libFuzzer runs
# (name, seconds, longest input). Their tree builds at the lowest priority
# from here on, on what the sanitizer rows leave idle.
fuzz_dir=build-fuzz
fuzz_runs=("store_fuzz 20 4096" "project_fuzz 15 8192" "menustore_fuzz 10 8192" "dvdproject_fuzz 10 16384"
           "templatestore_fuzz 10 8192")
fuzz_builder=""
if command -v clang++ >/dev/null; then
  fuzz_targets=()
  for r in "${fuzz_runs[@]}"; do fuzz_targets+=("${r%% *}"); done
  (
    CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g0" \
      -DCMAKE_C_FLAGS_DEBUG="-O1 -g0" -DQV_LIBFUZZER=ON -DQV_SANITIZE=address -DQV_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$fuzz_dir" -j"$(nproc)" --target "${fuzz_targets[@]}"
  ) > build-fuzz.log 2>&1 &
  fuzz_builder=$!
  renice -n 19 -p "$fuzz_builder" >/dev/null
  trap '[ -z "$fuzz_builder" ] || pkill -TERM -P "$fuzz_builder" 2>/dev/null || true' EXIT
fi

# The rows that run a program whole were leak-checked within the suite.
n=0
for r in "${rows[@]}"; do
  read -r -a f <<<"$r"
  [[ ${f[0]} == *asan* && $r == *--gtest_filter* ]] || continue
  start_job "${f[*]:1} (address sanitizer, leaks checked)" "build-test/leaks-$((n++)).log" \
    run_in build-test "bin/${f[1]}" "${f[@]:2}"
done
finish_jobs

tsan_targets=()
for r in "${rows[@]}"; do
  read -r -a f <<<"$r"
  [[ ${f[0]} == *tsan* ]] && tsan_targets+=("${f[1]}")
done
if [ ${#tsan_targets[@]} -gt 0 ]; then
  cmake -S . -B build-thread -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g0" \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g0" -DQV_SANITIZE=thread -DQV_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build-thread -j"$(nproc)" --target "${tsan_targets[@]}"
  n=0
  for r in "${rows[@]}"; do
    read -r -a f <<<"$r"
    [[ ${f[0]} == *tsan* ]] || continue
    start_job "${f[*]:1} (thread sanitizer)" "build-thread/row-$((n++)).log" run_in build-thread "bin/${f[1]}" "${f[@]:2}"
  done
  finish_jobs
fi

if [ -n "$fuzz_builder" ]; then
  echo "== the fuzzers' build"
  wait "$fuzz_builder" || { tail -60 build-fuzz.log; exit 1; }
  tail -1 build-fuzz.log
  # The fuzzers all run at once: each stops after its own time.
  slots=${#fuzz_runs[@]}
  for r in "${fuzz_runs[@]}"; do
    read -r name seconds len <<<"$r"
    start_job "$name (libFuzzer, $seconds s)" "$fuzz_dir/$name.log" \
      run_in "$fuzz_dir" "bin/$name" -max_total_time="$seconds" -max_len="$len"
  done
  finish_jobs
fi
