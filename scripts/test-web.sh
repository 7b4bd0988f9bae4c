#!/usr/bin/env bash
# The browser tests: builds the browser client (scripts/build-web.sh) and the native server and
# client in build/, installs puppeteer-core (npm, no browser download), and drives Debian's
# Chromium headless through tests/web/.
#   ZANDORIX_CHROMIUM  the browser; default: chromium-headless-shell or chromium on PATH
#   scripts/test-web.sh --install   also installs chromium-headless-shell from Debian first
set -eu
cd "$(dirname "$0")/.."
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if [ "${1:-}" = "--install" ] && ! command -v chromium-headless-shell >/dev/null; then
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends \
    chromium-headless-shell >/dev/null
fi
chromium=${ZANDORIX_CHROMIUM:-$(command -v chromium-headless-shell || command -v chromium || true)}
if [ -z "$chromium" ]; then echo "test-web: no Chromium found (set ZANDORIX_CHROMIUM)" >&2; exit 2; fi
scripts/build-web.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "${ZANDORIX_JOBS:-$(nproc)}" --target zandorix zandorix-server
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --silent)
ZX_SERVER_BINARY=$PWD/build/apps/zandorix-server ZX_CLIENT_BINARY=$PWD/build/apps/zandorix \
  ZX_WEB_SITE=$PWD/build-web/site ZX_CHROMIUM=$chromium \
  node --test --test-concurrency=1 tests/web/
