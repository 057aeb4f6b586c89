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

# A sandboxed home, set before the session bus starts so that the services it activates (the
# accessibility bus, a keyring) also live in it.
sandbox=$(mktemp -d /tmp/quillmere-desktop.XXXXXX)
# A WebKit web process blocked by a test page outlives the host by up to 10 s (WebKit's own
# watchdog ends it) and may still write to the cache meanwhile.
cleanup() {
  for _ in $(seq 30); do rm -rf "$sandbox" 2>/dev/null && return; sleep 0.5; done
  echo "desktop tests: could not remove $sandbox"
}
trap cleanup EXIT
export HOME=$sandbox/home XDG_RUNTIME_DIR=$sandbox/run
export XDG_DATA_HOME=$sandbox/data XDG_CACHE_HOME=$sandbox/cache XDG_CONFIG_HOME=$sandbox/config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export GDK_BACKEND=x11 NO_AT_BRIDGE=1

xvfb-run -a -s '-screen 0 1280x800x24 -nolisten tcp' \
  dbus-run-session --config-file="$here/session-bus.conf" -- "$here/inner.sh" "$binary" "$root/artifacts" "$sandbox"
