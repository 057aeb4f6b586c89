#!/usr/bin/env bash
# `make bench`: every benchmark, each printing what it measured and on what. Not a test: nothing
# here passes or fails on a figure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0
for bench in bench/service/run.sh bench/ui/firstscreen.sh bench/host/startup.sh; do
  [ -x "$bench" ] || continue
  echo "=== $bench"
  "$bench" || { echo "benchmark $bench failed"; status=1; }
done
exit $status
