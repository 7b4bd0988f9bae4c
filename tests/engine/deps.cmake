set(ZX_AREA_DEPS zx_engine_headless)
