#!/usr/bin/env bash
# Host start-up benchmark: time from process start to the first paint of the embedded page,
# `quillmere` against a bare WebKitGTK window showing the same built page from disk, alternated
# in one run under Xvfb. First paint = the second animation frame after the page's load event,
# reported by an injected script (bench/host/first_paint.js). Also prints the packed UI's size.
# Usage: bench/host/startup.sh [BUILD_DIR] [RUNS]   (defaults: build, 10)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
runs=${2:-10}
dist=$root/ui/dist
[ -x "$build/quillmere" ] || { echo "build quillmere first (make build)"; exit 1; }
[ -f "$dist/index.html" ] || { echo "build the UI first (make build)"; exit 1; }

work=$(mktemp -d /tmp/quillmere-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/bare_webkit" "$here/bare_webkit.c" $(pkg-config --cflags --libs webkit2gtk-4.1)

packed=$build/src/gtk/embedded_ui_files.cpp
echo "packed UI in this quillmere: $(sed -n 's|^// packed: ||p' "$packed" 2>/dev/null || echo unknown)"

# A sandboxed home, set before the session bus starts so that whatever it activates lives there.
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config GDK_BACKEND=x11 NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$work"
echo "start to first paint under Xvfb, $runs alternating runs each:"
xvfb-run -a -s '-screen 0 1600x900x24 -nolisten tcp' dbus-run-session --config-file="$root/tests/desktop/session-bus.conf" -- \
  /usr/bin/python3 "$here/measure.py" "$runs" \
  "quillmere=$build/quillmere --console-to-stdout --inject-script $here/first_paint.js" \
  "bare=$work/bare_webkit $dist $here/first_paint.js" 2>/dev/null
