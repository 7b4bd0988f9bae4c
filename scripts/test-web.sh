#!/usr/bin/env bash
# The browser tests: builds the browser client (scripts/build-web.sh) and the native server and
# client in build/, installs puppeteer-core (npm, no browser download), and drives Debian's
# Chromium headless through tests/web/, then runs the browser client's benchmark once.
#   ZANDORIX_CHROMIUM  the browser; default: chromium-headless-shell or chromium on PATH
#                      (scripts/install-deps.sh --web installs Debian's)
set -eu
cd "$(dirname "$0")/.."
chromium=${ZANDORIX_CHROMIUM:-$(command -v chromium-headless-shell || command -v chromium || true)}
if [ -z "$chromium" ]; then
  echo "test-web: no Chromium (scripts/install-deps.sh --web, or set ZANDORIX_CHROMIUM)" >&2
  exit 2
fi
scripts/build-web.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "${ZANDORIX_JOBS:-$(nproc)}" --target zandorix zandorix-server
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --silent)
export ZX_SERVER_BINARY=$PWD/build/apps/zandorix-server ZX_CLIENT_BINARY=$PWD/build/apps/zandorix
export ZX_WEB_SITE=$PWD/build-web/site ZX_CHROMIUM=$chromium
node --test --test-concurrency=1 tests/web/
# The benchmark, briefly, so that it keeps working: one JSON line.
node tests/web/bench.mjs
