set(ZX_AREA_DEPS zx_server_store)
list(APPEND ZX_AREA_DEPS Boost::boost Threads::Threads)  # the net layer's header-only parts
