set(ZX_AREA_DEPS zx_server_store)
