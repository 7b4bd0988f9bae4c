# zx_engine_view: the real draw order and hit test, so that taps reach pawns as on a phone.
set(ZX_AREA_DEPS zx_game_scenes zx_engine_headless zx_engine_view)
