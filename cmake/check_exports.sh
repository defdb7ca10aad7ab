#!/usr/bin/env bash
# check_exports.sh <library> <list> [<flat count>]: every name in the list
# is exported by the library. A plain identifier is a flat function, matched
# whole against the defined text symbols; anything else (a member, a vtable,
# a table) is matched within the demangled symbols. With a count, the list
# must hold that many flat names, so a name dropped from it is noticed.
# Blank lines and lines starting with '#' are skipped.
set -u
lib="$1"
list="$2"
expected="${3:-}"
syms=$(nm -D --defined-only -C "$lib") || exit 1
flat_syms=$(awk '$2 == "T" {print $3}' <<<"$syms")
missing=0
flat=0
while IFS= read -r name || [ -n "$name" ]; do
  case "$name" in '' | '#'*) continue ;; esac
  if [[ $name =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]]; then
    flat=$((flat + 1))
    grep -qxF -- "$name" <<<"$flat_syms"
  else
    grep -qF -- "$name" <<<"$syms"
  fi || { echo "missing export: $name"; missing=1; }
done <"$list"
if [ -n "$expected" ] && [ "$flat" -ne "$expected" ]; then
  echo "expected $expected flat exports in $list, listed $flat"
  missing=1
fi
exit $missing
