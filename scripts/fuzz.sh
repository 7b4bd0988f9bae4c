#!/usr/bin/env bash
# Builds the network input's libFuzzer targets with clang and runs each for a while: the
# frame, JSON and WebSocket framing decoders, then the HTTP front (request line, header,
# bodies, trailers) longer, since it is what a stranger reaches first.
#   scripts/fuzz.sh [SECONDS] [HTTP_SECONDS]     (default 20 per decoder, 120 for the HTTP front)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-20}
http_seconds=${2:-120}
# clang and its libFuzzer runtime come from Debian, like everything else.
need=()
for p in clang libclang-rt-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}" >/dev/null
fi
targets=(fuzz_room_frames fuzz_chat_frames fuzz_backend_json fuzz_ws_frames fuzz_http_front)
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZX_WITH_SDL=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]}" -j "$(nproc)" >/dev/null
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  run_for=$seconds
  extra=()
  if [ "$t" = fuzz_http_front ]; then
    run_for=$http_seconds
    extra=(-max_len=8192)
  fi
  seeds=()
  [ -d "fuzz/seeds/$t" ] && seeds=("fuzz/seeds/$t")
  echo "fuzz: $t for ${run_for}s"
  build-fuzz/fuzz/$t -max_total_time="$run_for" -print_final_stats=1 "${extra[@]}" "$corpus" "${seeds[@]}" \
    2>build-fuzz/$t.log || { tail -40 build-fuzz/$t.log; echo "fuzz: $t failed"; exit 1; }
  grep -E 'stat::number_of_executed_units' build-fuzz/$t.log || true
done
echo "fuzz: no crash"
