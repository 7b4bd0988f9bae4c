set(ZX_AREA_DEPS zx_game_config)
