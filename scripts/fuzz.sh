#!/usr/bin/env bash
# Builds the network decoders' libFuzzer targets with clang and runs each for a while.
#   scripts/fuzz.sh [SECONDS]     (default 20 per target)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-20}
# clang and its libFuzzer runtime come from Debian, like everything else.
need=()
for p in clang libclang-rt-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}" >/dev/null
fi
targets=(fuzz_room_frames fuzz_chat_frames fuzz_backend_json)
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZX_WITH_SDL=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]}" -j "$(nproc)" >/dev/null
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  echo "fuzz: $t for ${seconds}s"
  build-fuzz/fuzz/$t -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>build-fuzz/$t.log ||
    { tail -40 build-fuzz/$t.log; echo "fuzz: $t failed"; exit 1; }
  grep -E 'stat::number_of_executed_units' build-fuzz/$t.log || true
done
echo "fuzz: no crash"
