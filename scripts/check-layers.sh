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
check "rules" '#include\s*"(platform|engine|game|services|server|protocol|apps)/' "rules see nothing of ours"
check "platform" '#include\s*"(engine|game|services|server|protocol|apps)/' "platform is interfaces only"
check "engine/headless engine/view engine/*.h engine/*.cpp" '#include\s*[<"](SDL|SDL2/)' "engine core stays free of SDL"
check "engine/headless engine/view engine/*.h engine/*.cpp" '#include\s*"engine/sdl/' "engine core does not see the SDL backend"
check "engine protocol" '#include\s*"(game|server|apps)/' "engine does not see game or server"
check "services" '#include\s*"(game|apps|server/(net|store))/' "services do not see game, apps or server/net, server/store"
# Only the in-memory network of the simulator and the tests reaches server/core; the client's
# services stay free of it, and nothing of the services sees the in-memory network.
check "$(ls -d services/* | grep -v '^services/local$')" '#include\s*"(server|services/local)/' "services/ reach server/ only through services/local/"
check "apps/zandorix apps/zandorix-web" '#include\s*"(server|services/local)/' "the client does not carry the server"
check "server protocol" '#include\s*"(game|engine|services|apps)/' "server never sees game"
[ $fail = 0 ] && echo "layers ok"
exit $fail
