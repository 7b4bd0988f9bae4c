# The login flows on virtual time: against the in-memory backend and scripted realtime clients,
# and against the server core on the in-memory network.
set(ZX_AREA_DEPS zx_game_scenes zx_engine_headless zx_services)
