#!/usr/bin/env bash
# Name search of quillmere-service against plocate on the same tree of about 1,000,000 entries
# (100,000 folders), measured side by side with hyperfine in one run. Not a test: it prints the
# figures and their ratios to the goals and never fails on a figure.
#
#   BUILD                  build folder holding quillmere-service (default: build)
#   QUILLMERE_BENCH_TREE   the tree; generated once and reused (default: $TMPDIR/quillmere-bench-tree)
#
# Both sides answer through a fresh process per query: plocate prints every match, the service is
# asked over HTTP by a minimal client (quillmere-bench-client) for the first 100 rows sorted by
# name plus the total; curl's own start-up is shown beside it for reference. "warm" repeats
# the same query (the service keeps the last match set, as when paging through a result);
# "cold" runs a different query before each timing so every run matches from scratch.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build}
[[ $build = /* ]] || build=$root/$build
tree=${QUILLMERE_BENCH_TREE:-${TMPDIR:-/tmp}/quillmere-bench-tree}
for tool in plocate updatedb.plocate hyperfine curl python3; do
  command -v "$tool" >/dev/null || { echo "bench/service: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
[ -x "$build/quillmere-service" ] || { echo "bench/service: $build/quillmere-service is not built"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-bench-XXXXXX")
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -f "$tree.complete" ]; then
  echo "generating the tree in $tree (once; reused by later runs)"
  rm -rf "$tree"
  python3 "$root/bench/service/make_tree.py" "$tree"
  touch "$tree.complete"
fi
entries=$(($(find "$tree" -mindepth 1 | wc -l)))
echo "tree: $tree, $entries entries; machine: $(nproc) cores, $(uname -r); load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

now() { date +%s.%N; }
db=$work/plocate.db
updatedb_cmd=(updatedb.plocate --prunefs '' --prunepaths '' --prunenames '' --prune-bind-mounts no -l no -U "$tree" -o "$db")
"${updatedb_cmd[@]}"  # warms the page cache for both builders
t0=$(now); "${updatedb_cmd[@]}"; t1=$(now)
updatedb_s=$(python3 -c "print(f'{$t1 - $t0:.3f}')")

password=$(head -c 12 /dev/urandom | base64 | tr '+/' '-_')
cat >"$work/config.json" <<JSON
{"server_name": "local", "username": "bench", "password": "$password", "port_https": 0, "port_http": 0,
 "drive_list": ["$tree"], "open_link_after_boot": false}
JSON
"$build/quillmere-service" --config "$work/config.json" >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 1 600); do
  grep -q "index ready:" "$work/service.log" && break
  kill -0 "$service_pid" 2>/dev/null || { echo "quillmere-service stopped:"; cat "$work/service.log"; exit 1; }
  sleep 0.1
done
port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$work/service.log" | head -1)
ready_line=$(grep "index ready:" "$work/service.log")
indexed=$(sed -n 's/.*index ready: \([0-9]*\) entries in \([0-9.]*\) s.*/\1/p' <<<"$ready_line")
build_s=$(sed -n 's/.*index ready: \([0-9]*\) entries in \([0-9.]*\) s.*/\2/p' <<<"$ready_line")
base=http://127.0.0.1:$port
token=$(curl -fsS -H 'Content-Type: application/json' -d "{\"username\":\"bench\",\"password\":\"$password\"}" \
  "$base/api/login" | python3 -c 'import json,sys; print(json.load(sys.stdin)["access_token"])')

condition() {  # NAME CONTENT MODE CASE_SENSITIVE
  python3 - "$work/$1.json" "$2" "$3" "$4" <<'PY'
import json, sys
path, content, mode, case = sys.argv[1:]
json.dump({"search_content": content, "mode": mode, "case_sensitive": case == "true", "search_by": "name",
           "sort_by": "name", "sort_asc": True, "content_plugin": [""], "kind": 0, "start": 0, "end": 99},
          open(path, "w"))
PY
}
condition common report wildcard true
condition icase report wildcard false
condition regex 'report.*\.pdf$' regex true
condition rare zanzibarite wildcard true
condition other qqqxv wildcard false
echo '{"search_content": "qqqxv", "start": 0, "end": 0}' >"$work/empty.json"  # near-empty answer: the HTTP floor
client=$build/quillmere-bench-client
if [ ! -x "$client" ]; then  # not built by CMake yet: build it here
  client=$work/quillmere-bench-client
  c++ -O2 -std=c++20 -static -o "$client" "$root/bench/service/search_client.cpp"
fi
search_cmd() { echo "$client $port $token $work/$1.json"; }
total_of() { curl -fsS -H "Authorization: $token" -H 'Content-Type: application/json' -d "@$work/$1.json" "$base/api/search" \
  | python3 -c 'import json,sys; b=json.load(sys.stdin); print(b["total"], len(b["data"]))'; }

# The snapshot is published right after the "index ready" line; wait until searches see it.
for _ in $(seq 1 100); do [ "$(total_of common | cut -d' ' -f1)" != 0 ] && break; sleep 0.05; done
rss_kb=$(awk '/VmRSS/ {print $2}' "/proc/$service_pid/status")
hwm_kb=$(awk '/VmHWM/ {print $2}' "/proc/$service_pid/status")

declare -A plocate_args=([common]="report" [icase]="-i report" [regex]="--regex 'report.*\\.pdf\$'" [rare]="zanzibarite")
hf=(hyperfine -N --output=pipe --warmup 3 --min-runs 20 --style basic)
for q in common icase regex rare; do
  echo "--- $q: plocate $(eval "plocate -d '$db' -c ${plocate_args[$q]}") matches; service total and rows: $(total_of $q)"
  "${hf[@]}" --export-json "$work/$q.warm.json" "plocate -d $db ${plocate_args[$q]}" "$(search_cmd $q)" >/dev/null
  "${hf[@]}" --export-json "$work/$q.cold.json" --prepare "$(search_cmd other)" "$(search_cmd $q)" >/dev/null
done
"${hf[@]}" --export-json "$work/floor.json" "$client $port $token $work/empty.json" \
  "curl -fsS -o /dev/null -H 'Authorization: $token' -d @$work/empty.json $base/api/search" >/dev/null

echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg) (figures taken on a busy machine are noisy)"
python3 - "$work" "$updatedb_s" "$build_s" "$indexed" "$rss_kb" "$hwm_kb" <<'PY'
import json, sys
work, updatedb_s, build_s, indexed, rss_kb, hwm_kb = sys.argv[1:]
def mean_ms(name, i=0):
    return json.load(open(f"{work}/{name}.json"))["results"][i]["mean"] * 1000
goals = {"common": 0.25, "icase": 0.2, "regex": 0.2, "rare": 1.0}
labels = {"common": "report", "icase": "-i report", "regex": "--regex 'report.*\\.pdf$'", "rare": "rare word"}
print(f"{'query':28} {'plocate':>9} {'service':>9} {'ratio':>6} {'cold':>9} {'ratio':>6} {'goal':>6}")
for q, goal in goals.items():
    p, w, c = mean_ms(q + ".warm"), mean_ms(q + ".warm", 1), mean_ms(q + ".cold")
    print(f"{labels[q]:28} {p:7.1f}ms {w:7.1f}ms {w / p:6.2f} {c:7.1f}ms {c / p:6.2f} {goal:6.2f}")
print(f"{'HTTP floor, 1-row answer':28} {'':9} {mean_ms('floor'):7.1f}ms (curl: {mean_ms('floor', 1):.1f}ms)")
b, u = float(build_s), float(updatedb_s)
print(f"index build: service {b:.2f} s vs updatedb {u:.2f} s, ratio {b / u:.2f} (goal 1.00)")
n = int(indexed)
print(f"memory: RSS {int(rss_kb) / 1024:.0f} MiB after build for {n} entries = {int(rss_kb) * 1024 / n:.0f} bytes/entry "
      f"(goal 150); peak {int(hwm_kb) * 1024 / n:.0f} bytes/entry")
PY
