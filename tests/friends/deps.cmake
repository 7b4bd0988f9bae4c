# The friends dialogs, the friends window and the invitation message, on virtual time against
# the in-memory backend and scripted realtime clients.
set(ZX_AREA_DEPS zx_game_scenes zx_engine_headless zx_services)
