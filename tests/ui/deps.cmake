# The UI tests drive screens through the client's own wiring and autopilot (zx_app_client, the
# app's sources but main.cpp), so the tests and the program tap the same way. They draw with SDL:
# a build without it has no UI tests. Some screens play against the in-memory network
# (zx_services_local), which the client itself does not link.
if(ZX_WITH_SDL)
  set(ZX_AREA_DEPS zx_app_client zx_engine_sdl zx_engine_view zx_engine_headless zx_game_scenes
                   zx_game_art zx_services_local)
endif()
