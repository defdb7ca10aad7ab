#!/usr/bin/env bash
# Builds the test targets listed in cmake/sanitized-tests.txt under
# AddressSanitizer and ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t rows < <(grep -vE '^\s*(#|$)' cmake/sanitized-tests.txt)
[ ${#rows[@]} -eq 0 ] && exit 0
targets=()
for r in "${rows[@]}"; do targets+=("$(echo "$r" | awk '{print $1}')"); done
for kind in address thread; do
  dir="build-$kind"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE="$kind" -DQV_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
  mkdir -p "$dir/xdg-runtime" "$dir/test-tmp" && chmod 700 "$dir/xdg-runtime"
  for t in "${targets[@]}"; do
    echo "== $t under ${kind} sanitizer"
    ( cd "$dir" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/xdg-runtime" QV_TEST_TMP="$PWD/test-tmp" \
      ASAN_OPTIONS=detect_leaks=1 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      "bin/$t" --gtest_brief=1 )
  done
done
