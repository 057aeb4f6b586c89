#!/usr/bin/env bash
# `make bench` entry: keystroke to rows painted in the Search view, next to the service's own time,
# and the time to render a 1000-row page; on the tree of bench/service (generated there once).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
service=${QUILLMERE_SERVICE_BIN:-$root/build/quillmere-service}
tree=${QUILLMERE_BENCH_TREE:-${TMPDIR:-/tmp}/quillmere-bench-tree}
if [ ! -f "$tree.complete" ]; then
  echo "generating the tree in $tree (once; reused by later runs)"
  rm -rf "$tree"
  python3 "$root/bench/service/make_tree.py" "$tree"
  touch "$tree.complete"
fi
exec node "$root/bench/ui/search.mjs" --service "$service" --tree "$tree" "$@"
