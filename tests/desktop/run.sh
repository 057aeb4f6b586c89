#!/usr/bin/env bash
# Desktop tests: the real `quillmere` under Xvfb with a window manager (openbox), its own session
# bus, an unlocked keyring and a tray watcher. Usage: tests/desktop/run.sh BUILD_DIR
# Screenshots go to artifacts/desktop-*.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
binary="$build/quillmere"
if [ ! -x "$binary" ]; then
  echo "desktop tests: $binary is not built (run make build)"
  exit 1
fi
for tool in xvfb-run dbus-run-session openbox xdotool xprop busctl gnome-keyring-daemon import; do
  command -v "$tool" >/dev/null || { echo "desktop tests: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done
mkdir -p "$root/artifacts"
exec xvfb-run -a -s '-screen 0 1280x800x24 -nolisten tcp' \
  dbus-run-session -- "$here/inner.sh" "$binary" "$root/artifacts"
