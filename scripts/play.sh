#!/usr/bin/env bash
# Builds the game and the server (nothing else: tests and benchmarks wait for scripts/test.sh),
# starts a local server on its embedded SQLite default when none is running, opens the game.
#   ZANDORIX_JOBS (or CMAKE_BUILD_PARALLEL_LEVEL)  build jobs; default: every core
#   ZANDORIX_PORT, ZANDORIX_DATA                    the local server's port and data folder
#   ./scripts/play.sh --web   builds the browser client too (installing Debian's emscripten when
#                             missing) and serves it from a local server; open the address it
#                             prints. ZANDORIX_BIND=0.0.0.0 lets phones on the same network in.
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--web" ]; then
  shift
  exec "$PWD/scripts/play-web.sh" "$@"
fi
"$PWD/scripts/install-deps.sh"
jobs=${ZANDORIX_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
case $jobs in
  '' | *[!0-9]* | 0) echo "play: ZANDORIX_JOBS must be a positive number, not '$jobs'" >&2; exit 2 ;;
esac
if [ ! -f build/CMakeCache.txt ]; then echo "play: configuring the build in build/ (first run only)"; fi
cmake -S . -B build -G Ninja >/dev/null
echo "play: building the game and the server with $jobs jobs"
# Ninja shows its progress as "[done/total]" (one updating line on a terminal).
cmake --build build -j "$jobs" --target zandorix zandorix-server
data=${ZANDORIX_DATA:-$HOME/.local/share/zandorix-server}
port=${ZANDORIX_PORT:-7350}
export ZANDORIX_SERVER=${ZANDORIX_SERVER:-ws://127.0.0.1:$port}
# The local server's development pictures come from this machine, which the game otherwise refuses.
case "$ZANDORIX_SERVER" in
  ws://127.0.0.1:* | ws://localhost:*) export ZANDORIX_PICTURES_FROM_LOCAL_NETWORK=1 ;;
esac
if [ -x build/apps/zandorix-server ] && ! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
  mkdir -p "$data"
  log="$data/server.log"
  echo "play: starting a local server on port $port; its data is in $data, its log in $log"
  printf '\n=== %s play.sh started the server on port %s\n' "$(date '+%F %T')" "$port" >>"$log"
  # The development identity provider stands in for the social network on this local server;
  # its secret is new for every start and never leaves this machine.
  ZANDORIX_DEV_SOCIAL_SECRET=${ZANDORIX_DEV_SOCIAL_SECRET:-$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')} \
    build/apps/zandorix-server --port "$port" --data "$data" >>"$log" 2>&1 &
  server=$!
  echo "play: the server stops when this game closes, and every other window using it loses its"
  echo "      session then: close this one last (or start the server yourself, see README.md)"
  trap 'kill $server 2>/dev/null' EXIT
else
  echo "play: a server already answers on port $port; using it"
fi
echo "play: opening the game (Escape or closing the window quits)"
build/apps/zandorix "$@"
