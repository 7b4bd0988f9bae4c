#!/usr/bin/env bash
# Fails when a layer includes what sits above it or outside it.
set -u
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
fail=0
check() { # folder, forbidden pattern, why
  local hits
  hits=$(grep -rnE --include='*.h' --include='*.cpp' "$2" $1 2>/dev/null)
  if [ -n "$hits" ]; then echo "layer violation ($3):"; echo "$hits"; fail=1; fi
}
check "game" '#include\s*[<"](SDL|SDL2/|boost/asio|boost/beast|sqlite3)' "game sees only platform/"
check "game" '#include\s*"(engine|services|server|protocol|apps)/' "game sees only platform/ and game/"
check "platform" '#include\s*"(engine|game|services|server|protocol|apps)/' "platform is interfaces only"
check "engine/headless engine/*.h engine/*.cpp" '#include\s*[<"](SDL|SDL2/)' "engine core stays free of SDL"
check "engine services protocol" '#include\s*"(game|server|apps)/' "engine and services do not see game or server"
check "server protocol" '#include\s*"(game|engine|services|apps)/' "server never sees game"
[ $fail = 0 ] && echo "layers ok"
exit $fail
