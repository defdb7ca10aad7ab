#!/usr/bin/env bash
# Sets up, builds and runs every test. Extra arguments go to ctest
# (for example: -L foundation).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
# Loading and threading code also runs under the sanitizers (skipped when
# only some labels are asked for).
[ $# -eq 0 ] && bash scripts/sanitize.sh
mkdir -p build/xdg-runtime build/test-tmp
chmod 700 build/xdg-runtime
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
