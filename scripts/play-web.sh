#!/usr/bin/env bash
# ./scripts/play.sh --web: builds the server and the browser client, starts a local server that
# serves the client, and prints the address to open. Ctrl-C stops the server.
#   ZANDORIX_PORT, ZANDORIX_DATA   the server's port (default 7350) and data folder
#   ZANDORIX_BIND                  its address (default 127.0.0.1; 0.0.0.0 for phones nearby)
set -eu
cd "$(dirname "$0")/.."
"$PWD/scripts/install-deps.sh"
jobs=${ZANDORIX_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
cmake -S . -B build -G Ninja >/dev/null
echo "play: building the server with $jobs jobs"
cmake --build build -j "$jobs" --target zandorix-server
echo "play: building the browser client"
ZANDORIX_JOBS=$jobs scripts/build-web.sh
port=${ZANDORIX_PORT:-7350}
bind=${ZANDORIX_BIND:-127.0.0.1}
data=${ZANDORIX_DATA:-$HOME/.local/share/zandorix-server}
if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
  echo "play: a server already answers on port $port; stop it or set ZANDORIX_PORT" >&2
  exit 1
fi
mkdir -p "$data"
echo "play: open http://127.0.0.1:$port/ in a browser"
if [ "$bind" != 127.0.0.1 ]; then
  for address in $(hostname -I 2>/dev/null); do
    case $address in *:*) ;; *) echo "play: from a phone on this network: http://$address:$port/" ;; esac
  done
fi
echo "play: the server's log follows; Ctrl-C stops it"
ZANDORIX_DEV_SOCIAL_SECRET=${ZANDORIX_DEV_SOCIAL_SECRET:-$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')} \
  exec build/apps/zandorix-server --bind "$bind" --port "$port" --data "$data" --web-root build-web/site
