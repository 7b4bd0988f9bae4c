#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
#   scripts/test.sh               normal build in build/
#   (the normal build also runs the browser tests, scripts/test-web.sh, when Chromium is
#   installed: scripts/install-deps.sh --web)
#   scripts/test.sh --sanitize    AddressSanitizer + UBSan build in build-asan/, without the
#                                 benchmarks (their speed means nothing there) and the window (the
#                                 UI tests draw with SDL and run in the normal build; the headless
#                                 client and everything under it are checked here)
set -eu
cd "$(dirname "$0")/.."
"$PWD/scripts/install-deps.sh"
dir=build; extra=()
if [ "${1:-}" = "--sanitize" ]; then dir=build-asan; extra=(-DZX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DZX_WITH_BENCH=OFF -DZX_WITH_SDL=OFF); shift; fi
jobs=$(nproc)
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
if [ "$dir" = build ] && [ $# -eq 0 ] &&
  { [ -n "${ZANDORIX_CHROMIUM:-}" ] || command -v chromium-headless-shell >/dev/null ||
    command -v chromium >/dev/null; }; then
  "$PWD/scripts/test-web.sh"
fi
