#!/usr/bin/env bash
# `make bench`: every benchmark, each printing what it measured and on what. Not a test: nothing
# here passes or fails on a figure. BENCH=name limits the run to the benchmarks whose path holds it.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export QUILLMERE_SERVICE_BIN=${QUILLMERE_SERVICE_BIN:-$root/build/quillmere-service}
status=0
for bench in bench/service/run.sh bench/ui/firstscreen.sh bench/ui/search.sh bench/ui/window.mjs \
             bench/ui/export.mjs bench/host/startup.sh; do
  [ -e "$bench" ] || continue
  case "$bench" in *"${BENCH:-}"*) ;; *) continue ;; esac
  echo "=== $bench"
  case "$bench" in
    *.mjs) node "$bench" ;;
    *) "$bench" ;;
  esac || { echo "benchmark $bench failed"; status=1; }
done
exit $status
