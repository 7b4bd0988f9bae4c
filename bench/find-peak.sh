#!/usr/bin/env bash
# Finds the relay's peak on 1, 2 and 4 cores under the same spread load and prints delivered/s
# per core for each, with the hold at twice the peak's offered load and the scaling against one
# core. The server and the load generator run on separate cores (taskset), the least busy ones
# at the start of each run; the generator gets more cores than the server, since it must stay
# cheaper than what it measures (its own send lag is printed: above a few ms it is the limit).
#
#   bench/find-peak.sh [BUILD_DIR]                      (default build)
# Environment: CORES="1 2 4", CLIENTS (most clients of a run, default 40000, at most 90 % of
# the open-file limit, which the script raises where it may), RATE (events/s per client, 48), ROOM (4), WINDOW (s, 4),
# START (first step's clients, 500), FACTOR (1.2), LOAD_CORES (generator cores, 8),
# REPEAT (runs per core count, the best kept, 1), P99_MS (latency bound of a peak, 50; 0 for none:
# gathering writes under overload buys throughput with latency, so without a bound the peak is
# wherever the queues stop growing), LAG_MS (the generator's send lag p99 above which a peak is
# marked as the generator's, 2), LOAD_RT (1: the generator runs at real-time priority, chrt -f 1,
# so that other work on a shared machine's cores does not show as its send lag; needs root),
# SERVER_NICE (the server's niceness, e.g. -10, so that other work holds fewer of its cores).
# Not a test: timing on a shared machine varies; compare figures taken in one run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
server_bin=$build/apps/zandorix-server
load_bin=$build/bench/load/zandorix-load
[ -x "$server_bin" ] && [ -x "$load_bin" ] || { echo "build $build first" >&2; exit 2; }
cores_list=${CORES:-"1 2 4"}
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
clients=${CLIENTS:-40000}
fd_room=$(($(ulimit -n) * 9 / 10))
[ "$clients" -gt "$fd_room" ] && clients=$fd_room
rate=${RATE:-48}
room=${ROOM:-4}
window=${WINDOW:-4}
start=${START:-500}
factor=${FACTOR:-1.2}
load_cores=${LOAD_CORES:-8}
load_prio=()
[ "${LOAD_RT:-0}" = 1 ] && load_prio=(chrt -f 1)
server_prio=()
[ -n "${SERVER_NICE:-}" ] && server_prio=(nice -n "$SERVER_NICE")
repeat=${REPEAT:-1}
p99_ms=${P99_MS:-50}
lag_ms=${LAG_MS:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The n least busy CPUs this script may run on (taskset keeps it off others) over the last half
# second, comma-separated.
idle_cpus() {
  python3 - "$1" <<'EOF'
import os, sys, time
def snap():
    d = {}
    for line in open('/proc/stat'):
        f = line.split()
        if f[0].startswith('cpu') and f[0][3:].isdigit():
            v = list(map(int, f[1:]))
            d[int(f[0][3:])] = (sum(v), v[3] + v[4])
    return d
a = snap(); time.sleep(0.5); b = snap()
allowed = os.sched_getaffinity(0)
busy = {c: 1 - (b[c][1] - a[c][1]) / max(1, b[c][0] - a[c][0]) for c in a if c in allowed}
print(",".join(str(c) for c in sorted(busy, key=busy.get)[:int(sys.argv[1])]))
EOF
}

# One stepped run on n server cores; prints the load tool's summary line.
run() {
  local n=$1 cpus server_cpus load_cpus data pid port
  cpus=$(idle_cpus $((n + load_cores)))
  server_cpus=$(echo "$cpus" | cut -d, -f1-"$n")
  load_cpus=$(echo "$cpus" | cut -d, -f$((n + 1))-)
  data=$(mktemp -d "$work/data.XXXX")
  "${server_prio[@]}" taskset -c "$server_cpus" "$server_bin" --port 0 --data "$data" --io-threads "$n" \
    --max-http-per-s-per-ip 0 --log-level warn 2>"$data/log" &
  pid=$!
  for _ in $(seq 200); do [ -s "$data/server.port" ] && break; sleep 0.05; done
  port=$(cat "$data/server.port")
  echo "cores=$n server_cpus=$server_cpus load_cpus=$load_cpus" >&2
  "${load_prio[@]}" taskset -c "$load_cpus" "$load_bin" --server "ws://127.0.0.1:$port" --server-pid "$pid" \
    --clients "$clients" --room-size "$room" --rate "$rate" --duration "$window" \
    --timing spread --step --step-start "$start" --step-factor "$factor" --step-p99-ms "$p99_ms" \
    2>"$data/load.err" | tee "$data/steps" | tail -1
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  sed '$d' "$data/steps" >&2
}

for n in $cores_list; do
  for _ in $(seq "$repeat"); do run "$n" >>"$work/peak.$n"; done
done

echo
python3 - "$work" "$window" "$lag_ms" $cores_list <<'EOF'
import json, math, sys
work, WINDOW, LAG_MS = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
cores = [int(c) for c in sys.argv[4:]]
print("%-6s %12s %14s %12s %9s %8s %14s %9s %9s %9s %9s  %s" % ("cores", "peak/s",
      "peak/s/core", "offered/s", "p99_ms", "hold@2x", "per_cpu_s", "vs_1", "srv_cpus", "lag_ms",
      "gen_cpus", "note"))
one = None
for n in cores:
    runs = [json.loads(l) for l in open("%s/peak.%d" % (work, n)) if l.startswith("{")]
    d = max(runs, key=lambda r: r["peak_delivered_per_s"])
    p = d["peak_delivered_per_s"]
    hold = d["last_delivered_over_peak"] if d["last_offered_over_peak"] >= 1.9 else math.nan
    one = one or p
    note = "" if d.get("peak_found") else "still rising at %d clients: a lower bound" % d["last_clients"]
    lag = d.get("peak_send_lag_p99_ms", math.nan)
    if lag > LAG_MS:
        note = ("generator late: " + note) if note else "generator late: the generator set this peak"
    print("%-6d %12.0f %14.0f %12.0f %9.1f %8.2f %14.0f %8.2fx %9.2f %9.1f %9.1f  %s" % (
        n, p, p / n, d["peak_offered_per_s"], d["peak_p99_ms"], hold,
        d["peak_delivered_per_server_cpu_s"], p / one, d.get("peak_server_cpu_s", math.nan) / WINDOW,
        lag, d.get("peak_load_cpu_s", math.nan) / WINDOW, note))
print("hold@2x: delivered/s at about twice the peak's offered load, over the peak "
      "(nan: CLIENTS too few to reach it)")
print("srv_cpus: the cores the server kept busy at the peak (well below its cores: it waited, "
      "for the latency bound or for cores that other work held)")
print("lag_ms: the generator's own send lag (p99) at the peak; gen_cpus: the cores it kept busy "
      "then; a lag over %g ms marks a peak the generator, not the server, set" % LAG_MS)
EOF
