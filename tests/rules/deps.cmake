set(ZX_AREA_DEPS zx_rules)
