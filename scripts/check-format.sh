#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format (config at the root) makes of it.
#   scripts/check-format.sh          list the files and fail
#   scripts/check-format.sh --fix    format them in place
set -u
cd "$(dirname "$0")/.." || exit 2
command -v clang-format >/dev/null || { echo "clang-format not found"; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done
[ $bad = 0 ] && echo "formatting ok ($(clang-format --version | head -1))"
exit $bad
