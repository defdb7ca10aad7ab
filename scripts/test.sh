#!/usr/bin/env bash
# Sets up, builds and runs every test on the release build's code generation
# (-O2, as scripts/start.sh builds) with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-test, then the leak-checked and
# ThreadSanitizer runs and the fuzzers of scripts/sanitize.sh, and each
# benchmark once with a tiny time budget. Extra arguments go to ctest (for
# example: -L foundation) and skip the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Leak checks only where asked for (see below); test discovery and the build
# tools run the programs too.
export ASAN_OPTIONS=detect_leaks=0 LSAN_OPTIONS="suppressions=$PWD/cmake/lsan-suppressions.txt"
# No debug information: a fifth of the build, and reports still name functions.
flags="-O2 -g0 -DNDEBUG"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DQV_SANITIZE=address >/dev/null
cmake --build build-test -j"$(nproc)"
mkdir -p build-test/xdg-runtime build-test/test-tmp
chmod 700 build-test/xdg-runtime
# Leaks are checked for the programs listed in cmake/sanitized-tests.txt;
# elsewhere the libraries the suite runs on (fontconfig, Mesa) keep caches.
export QT_QPA_PLATFORM=offscreen
(cd build-test && ctest --output-on-failure --timeout 900 -j"$(nproc)" "$@")
[ $# -eq 0 ] || exit 0
bash scripts/sanitize.sh
if [ -f scripts/bench-smoke.sh ]; then
  bash scripts/bench-smoke.sh build-test
fi
