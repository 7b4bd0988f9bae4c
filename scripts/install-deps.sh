#!/usr/bin/env bash
# Installs the Debian packages the build needs; quiet and quick when all are present.
#   scripts/install-deps.sh --web   also the browser client's: emscripten and headless Chromium
set -eu
packages=(
  g++ cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libspdlog-dev libsqlite3-dev libsodium-dev libssl-dev libicu-dev
  libboost-dev libboost-system-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev fonts-dejavu-core
  libdbus-1-dev zlib1g-dev
  postgresql libpq-dev
  nats-server libnats-dev
)
[ "${1:-}" = "--web" ] && packages+=(emscripten dpkg-dev chromium-headless-shell)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
echo "installing: ${missing[*]}"
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
