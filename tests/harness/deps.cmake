# The multi-device room of the simulator (apps/zandorix-sim), shared with these tests.
set(ZX_AREA_DEPS zx_app_sim)
