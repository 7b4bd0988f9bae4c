# Integration tests drive the real zandorix-server binary over loopback; the net layer's own
# pieces (settings, limits, data folder, mail) are tested here too. The simulator's room
# (zx_app_sim) plays whole matches through it; headless clients log in through it.
set(ZX_AREA_DEPS zx_server_net zx_protocol zx_app_sim Boost::boost nlohmann_json::nlohmann_json Threads::Threads
    zx_services zx_services_ads zx_game_scenes zx_game_economy zx_engine_headless)
include(${CMAKE_CURRENT_LIST_DIR}/server_binary.cmake)
