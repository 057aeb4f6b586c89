#!/usr/bin/env bash
# Runs the test layers named on the command line ("all" = every layer) and reports each.
# Every layer runs even when an earlier one failed; the exit status is non-zero if any failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cd "$root"

layers=("$@")
[ ${#layers[@]} -eq 0 ] || [ "${layers[0]}" = all ] && layers=(cpp ui e2e desktop)

run_layer() {
  case "$1" in
    cpp) ctest --test-dir "$build" --output-on-failure -j "$(nproc)" ;;
    ui) (cd ui && npm run --silent test) ;;
    e2e) (cd ui && QUILLMERE_SERVICE_BIN="$build/quillmere-service" npm run --silent e2e) ;;
    desktop) tests/desktop/run.sh "$build" ;;
    *) echo "unknown test layer: $1"; return 2 ;;
  esac
}

passed=0 failed=0 failed_names=()
for layer in "${layers[@]}"; do
  echo "=== test layer: $layer"
  if run_layer "$layer"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)); failed_names+=("$layer")
  fi
done
[ $failed -eq 0 ] || echo "failed layers: ${failed_names[*]}"
echo "layers: $passed passed, $failed failed"
[ $failed -eq 0 ]
