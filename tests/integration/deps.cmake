# Integration tests drive the real zandorix-server binary over loopback.
set(ZX_AREA_DEPS zx_protocol Boost::boost nlohmann_json::nlohmann_json Threads::Threads)
include(${CMAKE_CURRENT_LIST_DIR}/server_binary.cmake)
