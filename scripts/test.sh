#!/usr/bin/env bash
# Sets up, builds and runs every test: the whole suite under
# AddressSanitizer (and UndefinedBehaviorSanitizer) in build-test, then the
# leak-checked and ThreadSanitizer runs of scripts/sanitize.sh. Extra
# arguments go to ctest (for example: -L foundation) and skip the latter.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Leak checks only where asked for (see below); test discovery and the build
# tools run the programs too.
export ASAN_OPTIONS=detect_leaks=0
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DQV_SANITIZE=address -DQV_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-test -j"$(nproc)"
[ $# -eq 0 ] && bash scripts/sanitize.sh
mkdir -p build-test/xdg-runtime build-test/test-tmp
chmod 700 build-test/xdg-runtime
cd build-test
# Leaks are checked for the programs listed in cmake/sanitized-tests.txt;
# elsewhere the libraries the suite runs on (fontconfig, Mesa) keep caches.
ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --timeout 900 -j"$(nproc)" "$@"
