#!/usr/bin/env bash
# The library exports every flat call its header promises (the 104 KT calls
# the editor drives and the two start-up calls), and no stray KT call.
set -u
lib="$1"
header="$2"
syms=$(nm -D --defined-only "$lib" | awk '$2 == "T" {print $3}') || exit 1
names=$(grep -v '^#' "$header" | grep -oE 'KT_EXPORT\([^)]*\) +[A-Za-z0-9_]+' | awk '{print $NF}')
missing=0
for name in $names; do
  grep -qxF -- "$name" <<<"$syms" || { echo "missing export: $name"; missing=1; }
done
kt=$(grep -c '^KT' <<<"$syms")
[ "$kt" -eq 104 ] || { echo "KT calls exported: $kt, expected 104"; missing=1; }
for name in OrvoInitializeTimeLine OrvoDeinitializeTimeLine; do
  grep -qxF -- "$name" <<<"$syms" || { echo "missing export: $name"; missing=1; }
done
exit $missing
