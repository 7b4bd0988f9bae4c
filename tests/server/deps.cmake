set(ZX_AREA_DEPS zx_server_store zx_server_cluster)
list(APPEND ZX_AREA_DEPS Boost::boost Threads::Threads)  # the net layer's header-only parts
