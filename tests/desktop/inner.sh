#!/usr/bin/env bash
# Runs inside Xvfb and a private session bus, in the sandbox run.sh made: openbox, an unlocked
# keyring holding the Secret Service, a StatusNotifierWatcher, then the test cases.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
artifacts=$2
sandbox=$3

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
# Xvfb repeats held keys; a repeated hot key would toggle the window twice.
xset r off 2>/dev/null || true

openbox --sm-disable >"$sandbox/openbox.log" 2>&1 &
pids+=($!)
printf 'desktop-test' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$sandbox/keyring.log" 2>&1 &
pids+=($!)
/usr/bin/python3 "$here/sni_watcher.py" >"$sandbox/watcher.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  grep -q ready "$sandbox/watcher.log" 2>/dev/null && break
  sleep 0.1
done
grep -q ready "$sandbox/watcher.log" || { echo "tray watcher did not start"; cat "$sandbox/watcher.log"; exit 1; }

/usr/bin/python3 "$here/cases.py" "$binary" "$artifacts" "$sandbox"
