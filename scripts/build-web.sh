#!/usr/bin/env bash
# Builds the browser client into build-web/site/ (what zandorix-server --web-root serves):
# zandorix.js, zandorix.wasm, the page and the DejaVu fonts. Installs Debian's emscripten when
# missing and takes libsodium's source from Debian's source package, patched (once, into
# build-web/deps).
#   ZANDORIX_JOBS  build jobs; default: every core
set -eu
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
jobs=${ZANDORIX_JOBS:-$(nproc)}
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if ! command -v emcc >/dev/null; then
  echo "build-web: installing Debian's emscripten"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends emscripten >/dev/null
fi
# Debian's emcc finds its node modules there when node is not Debian's.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# Header-only libraries from the Debian packages the native build uses, and nothing else of
# /usr/include (the host's C library must not shadow emscripten's).
mkdir -p "$out/include"
for lib in nlohmann spdlog fmt; do ln -sfn "/usr/include/$lib" "$out/include/$lib"; done

sodium=$(ls -d "$out"/deps/libsodium-*/ 2>/dev/null | head -1 || true)
if [ -z "$sodium" ]; then
  echo "build-web: fetching Debian's libsodium source package"
  apt_dir=$out/deps/apt
  mkdir -p "$apt_dir/lists/partial"
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src http://deb.debian.org/debian $codename main" >"$apt_dir/sources.list"
  # apt's own lists and caches stay untouched: this index lives in build-web/deps/apt.
  mkdir -p "$apt_dir/cache/archives/partial"
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
            -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  [ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
  apt-get -qq "${apt_opts[@]}" update
  (cd "$out/deps" && apt-get -qq "${apt_opts[@]}" source --download-only libsodium >/dev/null)
  # Unpacked with Debian's patches (security fixes); apt checked the files against the index.
  (cd "$out/deps" && dpkg-source --no-check -x libsodium_*.dsc >/dev/null)
  sodium=$(ls -d "$out"/deps/libsodium-*/ | head -1)
fi

emcmake cmake -S apps/zandorix-web -B "$out/cmake" -G Ninja -DZX_SODIUM_SOURCE="${sodium%/}" \
  -DZX_WEB_HEADERS="$out/include" >/dev/null
cmake --build "$out/cmake" -j "$jobs"

site=$out/site
mkdir -p "$site/fonts"
cp "$out/cmake/zandorix.js" "$out/cmake/zandorix.wasm" apps/zandorix-web/index.html \
  apps/zandorix-web/zandorix-page.js "$site/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
  "$site/fonts/"
wasm=$(stat -c %s "$site/zandorix.wasm")
gzipped=$(gzip -9 -c "$site/zandorix.wasm" | wc -c)
echo "build-web: $site (zandorix.wasm $wasm bytes, $gzipped gzipped)"
