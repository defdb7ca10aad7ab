#!/usr/bin/env bash
# Sets up, builds and starts the DVD authoring program with the arguments
# given (a project or a slideshow project, and "PXS" to add it as a title).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -x build/bin/Discwright ]; then
  exec build/bin/Discwright "$@"
fi
echo "The DVD authoring program is not built yet." >&2
exit 1
