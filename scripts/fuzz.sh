#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for SECONDS (default 60)
# on its seed corpus. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# Every library is instrumented for coverage; each quillmere_fuzz_target(...) call stands on one
# line in its targets.cmake, with the corpus folder last, because this script reads it from there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}; shift || true
cmake -S "$root" -B "$root/build-fuzz" -DQUILLMERE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DUI_DIST_DIR="$root/ui/dist" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(grep -ho 'quillmere_fuzz_target([a-z_0-9]*' "$root"/fuzz/*/targets.cmake | sed 's/.*(//')
fi
cmake --build "$root/build-fuzz" -j "$(nproc)" --target "${targets[@]}"
for target in "${targets[@]}"; do
  corpus=$(grep -h "quillmere_fuzz_target($target " "$root"/fuzz/*/targets.cmake | awk '{print $NF}' | tr -d ')')
  corpus=${corpus//\$\{CMAKE_CURRENT_LIST_DIR\}/$(dirname "$(grep -l "quillmere_fuzz_target($target " "$root"/fuzz/*/targets.cmake)")}
  work=$(mktemp -d)
  echo "=== $target for ${seconds}s"
  "$root/build-fuzz/$target" -max_total_time="$seconds" -timeout=5 "$work" "$corpus"
  rm -rf "$work"
done
