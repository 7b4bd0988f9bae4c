#!/usr/bin/env bash
# A local cluster for operators and tests: a throwaway PostgreSQL, a three-node NATS cluster
# and three zandorix-server nodes on the loopback addresses 127.0.0.2-4, all on this machine.
#   scripts/cluster.sh up       starts everything, prints "nodeN ws://ADDRESS:PORT" per node
#   scripts/cluster.sh status   what runs, and how many nodes each server sees
#   scripts/cluster.sh down     stops everything and removes the data (unless it was given)
# Data, logs and process ids go to ZANDORIX_CLUSTER_DIR (default: a temporary folder, whose
# name is kept in $XDG_RUNTIME_DIR or /tmp so that status and down find it). The servers listen
# on ZANDORIX_PORT (7350); NATS and PostgreSQL take free loopback ports from 17350 up.
# The server binary: ZANDORIX_SERVER or build/apps/zandorix-server (built when missing).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
state_file=${XDG_RUNTIME_DIR:-/tmp}/zandorix-cluster.dir
port=${ZANDORIX_PORT:-7350}
nodes=(127.0.0.2 127.0.0.3 127.0.0.4)

die() { echo "cluster: $*" >&2; exit 1; }

cluster_dir() {
  if [ -n "${ZANDORIX_CLUSTER_DIR:-}" ]; then echo "$ZANDORIX_CLUSTER_DIR"
  elif [ -f "$state_file" ]; then cat "$state_file"
  fi
}

listening() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

# The next port from $1 up that nothing listens on at 127.0.0.1.
free_port() {
  local p=$1
  while listening 127.0.0.1 "$p"; do p=$((p + 1)); done
  echo "$p"
}

alive() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

# Waits up to $2 seconds for the command in $1 to succeed.
wait_for() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do eval "$1" && return 0; sleep 0.1; done
  return 1
}

pg_bin() {
  local d
  for d in /usr/lib/postgresql/*/bin; do [ -x "$d/initdb" ] && { echo "$d"; return; }; done
  die "PostgreSQL is not installed (scripts/install-deps.sh installs it)"
}

# Postgres refuses root: as root it runs as nobody. A prefix, not a function, so that $! of a
# command started in the background is the program's own pid.
owner=()
[ "$(id -u)" -eq 0 ] && owner=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)

start_postgres() {
  local dir=$1 bin pgport
  bin=$(pg_bin)
  mkdir -p "$dir/pg"
  head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$dir/pg/password"
  chmod 600 "$dir/pg/password"
  [ "$(id -u)" -eq 0 ] && chown -R nobody "$dir/pg"
  "${owner[@]}" "$bin/initdb" -D "$dir/pg/data" -U zandorix -E UTF8 --locale=C --no-sync \
    --auth-local=trust --auth-host=scram-sha-256 --pwfile="$dir/pg/password" >"$dir/pg/initdb.log" 2>&1 ||
    die "initdb failed: see $dir/pg/initdb.log"
  pgport=$(free_port 17350)
  "${owner[@]}" "$bin/postgres" -D "$dir/pg/data" -p "$pgport" -k "$dir/pg" \
    -c listen_addresses=127.0.0.1 -c logging_collector=off >"$dir/pg/postgres.log" 2>&1 &
  echo $! >"$dir/pg/pid"
  echo "$pgport" >"$dir/pg/port"
  wait_for "listening 127.0.0.1 $pgport" 30 || die "PostgreSQL did not start: see $dir/pg/postgres.log"
}

start_nats() {
  local dir=$1 i client route routes=() ports=()
  mkdir -p "$dir/nats"
  for i in 1 2 3; do
    client=$(free_port $((17360 + i * 10)))
    route=$(free_port $((client + 1)))
    ports+=("$client:$route")
    routes+=("nats-route://127.0.0.1:$route")
  done
  local all
  all=$(IFS=,; echo "${routes[*]}")
  for i in 1 2 3; do
    client=${ports[$((i - 1))]%%:*}
    route=${ports[$((i - 1))]##*:}
    nats-server -a 127.0.0.1 -p "$client" -n "nats$i" --cluster_name zandorix \
      --cluster "nats://127.0.0.1:$route" --routes "$all" >"$dir/nats/nats$i.log" 2>&1 &
    echo $! >"$dir/nats/nats$i.pid"
    echo "nats://127.0.0.1:$client" >"$dir/nats/nats$i.url"
  done
  for i in 1 2 3; do
    client=${ports[$((i - 1))]%%:*}
    wait_for "listening 127.0.0.1 $client" 20 || die "NATS node $i did not start: see $dir/nats/nats$i.log"
  done
}

server_binary() {
  local bin=${ZANDORIX_SERVER:-$root/build/apps/zandorix-server}
  if [ ! -x "$bin" ]; then
    "$root/scripts/install-deps.sh" >&2
    cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
    cmake --build "$root/build" --target zandorix-server >&2
  fi
  echo "$bin"
}

start_servers() {
  local dir=$1 bin i address nats store secret
  bin=$(server_binary)
  nats=$(cat "$dir"/nats/nats*.url | paste -sd, -)
  store="postgresql://zandorix@127.0.0.1:$(cat "$dir/pg/port")/postgres"
  secret=$(head -c 48 /dev/urandom | base64 | tr -d '/+=')
  for i in 1 2 3; do
    address=${nodes[$((i - 1))]}
    listening "$address" "$port" && die "$address:$port is taken"
    mkdir -p "$dir/node$i"
    # Secrets through the environment: the command line shows in the process list.
    PGPASSWORD=$(cat "$dir/pg/password") ZANDORIX_TOKEN_SECRET=$secret ZANDORIX_STORE=$store \
      ZANDORIX_CLUSTER=$nats "$bin" --bind "$address" --port "$port" --data "$dir/node$i" \
      --node-id "node$i" >>"$dir/node$i/server.log" 2>&1 &
    echo $! >"$dir/node$i/pid"
    # The first node migrates the schema; the others start once it listens.
    wait_for "listening $address $port" 30 || die "node$i did not start: see $dir/node$i/server.log"
  done
}

up() {
  local dir
  dir=$(cluster_dir)
  if [ -n "$dir" ] && alive "$dir/node1/pid"; then die "already up in $dir (scripts/cluster.sh down first)"; fi
  command -v nats-server >/dev/null || "$root/scripts/install-deps.sh"
  if [ -n "${ZANDORIX_CLUSTER_DIR:-}" ]; then
    dir=$ZANDORIX_CLUSTER_DIR
    mkdir -p "$dir"
  else
    dir=$(mktemp -d "${TMPDIR:-/tmp}/zandorix-cluster-XXXXXX")
    touch "$dir/.made-by-cluster-sh"
  fi
  chmod 755 "$dir"
  echo "$dir" >"$state_file"
  start_postgres "$dir"
  start_nats "$dir"
  start_servers "$dir"
  wait_for "all_see 3" 20 || echo "cluster: the nodes do not all see each other yet" >&2
  for i in 1 2 3; do echo "node$i ws://${nodes[$((i - 1))]}:$port"; done
}

all_see() {
  local address
  for address in "${nodes[@]}"; do [ "$(seen "$address")" = "$1" ] || return 1; done
}

# How many nodes the server at $1 sees, from its /health.
seen() {
  local body
  body=$(exec 3<>"/dev/tcp/$1/$port" && printf 'GET /health HTTP/1.0\r\nHost: %s\r\n\r\n' "$1" >&3 && cat <&3) 2>/dev/null || return 0
  echo "$body" | tr -d '\r' | sed -n 's/.*"nodes":\[\([^]]*\)\].*/\1/p' | tr ',' '\n' | grep -c . || true
}

status() {
  local dir i
  dir=$(cluster_dir)
  [ -n "$dir" ] && [ -d "$dir" ] || { echo "down"; return 0; }
  echo "data: $dir"
  if alive "$dir/pg/pid"; then echo "postgresql up 127.0.0.1:$(cat "$dir/pg/port")"; else echo "postgresql down"; fi
  for i in 1 2 3; do
    if alive "$dir/nats/nats$i.pid"; then echo "nats$i up $(cat "$dir/nats/nats$i.url")"; else echo "nats$i down"; fi
  done
  for i in 1 2 3; do
    local address=${nodes[$((i - 1))]}
    if alive "$dir/node$i/pid"; then
      echo "node$i up ws://$address:$port (sees $(seen "$address") nodes)"
    else
      echo "node$i down"
    fi
  done
}

stop_pid() {
  [ -f "$1" ] || return 0
  local pid
  pid=$(cat "$1")
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    wait_for "! kill -0 $pid 2>/dev/null" 10 || kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$1"
}

down() {
  local dir i
  dir=$(cluster_dir)
  [ -n "$dir" ] && [ -d "$dir" ] || { echo "down"; return 0; }
  for i in 1 2 3; do stop_pid "$dir/node$i/pid"; done
  for i in 1 2 3; do stop_pid "$dir/nats/nats$i.pid"; done
  stop_pid "$dir/pg/pid"
  [ -f "$dir/.made-by-cluster-sh" ] && rm -rf "$dir"
  rm -f "$state_file"
  echo "down"
}

case "${1:-}" in
  up) up ;;
  down) down ;;
  status) status ;;
  *) echo "usage: scripts/cluster.sh up|down|status" >&2; exit 2 ;;
esac
