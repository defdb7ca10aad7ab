#!/usr/bin/env bash
# Sets up, builds and starts the slideshow editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -x build/bin/Pavonex ]; then
  exec build/bin/Pavonex "$@"
fi
echo "The slideshow editor is not built yet. Built so far in build/bin:"
ls -1 build/bin | grep -vE '_tests$|_bench$|_fuzz$' | sed 's/^/  /'
