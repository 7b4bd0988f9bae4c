set(ZX_AREA_DEPS zx_server_store)
# One process for the whole area, so that one throwaway PostgreSQL serves every test.
set(ZX_AREA_ONE_PROCESS ON)
