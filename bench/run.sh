#!/bin/sh
# Runs every benchmark of the build: bench/run.sh <bindir>
bindir=${1:-build/bin}
status=0
for bench in "$bindir"/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" || status=1
done
exit $status
