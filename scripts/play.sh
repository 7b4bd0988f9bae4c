#!/usr/bin/env bash
# Builds everything, starts a local server on its embedded SQLite default when none is running, opens the game.
set -eu
cd "$(dirname "$0")/.."
"$PWD/scripts/install-deps.sh"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
data=${ZANDORIX_DATA:-$HOME/.local/share/zandorix-server}
port=${ZANDORIX_PORT:-7350}
if [ -x build/apps/zandorix-server ] && ! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
  mkdir -p "$data"
  build/apps/zandorix-server --port "$port" --data "$data" >"$data/server.log" 2>&1 &
  server=$!
  trap 'kill $server 2>/dev/null' EXIT
fi
build/apps/zandorix "$@"
