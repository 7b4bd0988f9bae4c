# The menu's controllers on virtual time, on the real menu layout, against the in-memory backend;
# the name rule is compared with the server's.
set(ZX_AREA_DEPS zx_game_scenes zx_game_art zx_engine_headless zx_engine_view zx_server_core)
