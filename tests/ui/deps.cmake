# The UI tests drive screens through the client's own wiring and autopilot (zx_app_client, the
# app's sources but main.cpp), so the tests and the program tap the same way.
set(ZX_AREA_DEPS zx_app_client zx_engine_sdl zx_engine_headless zx_game_scenes zx_game_art)
