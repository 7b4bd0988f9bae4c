# The multi-device room of the simulator, shared with these tests.
add_library(zx_match_room STATIC ${CMAKE_CURRENT_LIST_DIR}/../../apps/zandorix-sim/match_room.cpp)
target_include_directories(zx_match_room PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../../apps/zandorix-sim)
target_link_libraries(zx_match_room PUBLIC zx_game_scenes zx_engine_headless zx_services)
set(ZX_AREA_DEPS zx_match_room)
