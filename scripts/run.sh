#!/usr/bin/env bash
# `make run`: starts quillmere-service on a real folder (your home by default) and opens the client.
#
#   QUILLMERE_ROOT      folder to index (default: $HOME)
#   QUILLMERE_PORT      service port on 127.0.0.1 (default: 8780)
#   QUILLMERE_RUN_DIR   where the service's config and logs live (default: ~/.local/state/quillmere-dev)
#
# The first run creates the service config with a random password and prints it once; the service
# stores only its hash. Delete the config file to get new credentials.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
index_root=${QUILLMERE_ROOT:-$HOME}
port=${QUILLMERE_PORT:-8780}
run_dir=${QUILLMERE_RUN_DIR:-${XDG_STATE_HOME:-$HOME/.local/state}/quillmere-dev}
config="$run_dir/service-config.json"
mkdir -p "$run_dir"

if [ ! -f "$config" ]; then
  password=$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')
  INDEX_ROOT="$index_root" PORT="$port" PASSWORD="$password" python3 - "$config" <<'PY'
import json, os, sys
config = {
    "server_name": "local", "username": "admin", "password": os.environ["PASSWORD"],
    "last_password_change": 0, "port_https": 0, "port_http": int(os.environ["PORT"]),
    "drive_list": [os.environ["INDEX_ROOT"]], "hot_keys": None,
    "open_link_after_boot": False, "max_batch": 10, "hide_console_on_startup": False,
}
with open(sys.argv[1], "w") as f:
    json.dump(config, f, indent=2)
PY
  chmod 600 "$config"
  echo "Created $config"
  echo "  Sign in with user name: admin   password: $password"
  echo "  (shown only now; the service keeps only a hash of it)"
fi

"$build/quillmere-service" --config "$config" >"$run_dir/service.log" 2>&1 &
service_pid=$!
trap 'kill $service_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  curl -fsS "http://127.0.0.1:$port/api/ver" >/dev/null 2>&1 && break
  kill -0 $service_pid 2>/dev/null || { echo "quillmere-service failed to start:"; cat "$run_dir/service.log"; exit 1; }
  sleep 0.2
done
echo "quillmere-service is indexing $index_root and listening on http://127.0.0.1:$port (log: $run_dir/service.log)"
echo "In the client's sign-in form use the service address http://127.0.0.1:$port"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: the client cannot open here. The service keeps running; press Ctrl+C to stop it."
  wait $service_pid
else
  "$build/quillmere" "$@"
fi
