# The UI tests drive screens through the client's own wiring and autopilot, built here as a small
# library from the app's sources so the tests and the program tap the same way.
if(NOT TARGET zx_app_client)
  add_library(zx_app_client STATIC ${CMAKE_SOURCE_DIR}/apps/zandorix/autoplay.cpp
                                   ${CMAKE_SOURCE_DIR}/apps/zandorix/options.cpp
                                   ${CMAKE_SOURCE_DIR}/apps/zandorix/session_setup.cpp)
  target_link_libraries(zx_app_client PUBLIC zx_engine_sdl zx_engine_headless zx_game_scenes)
endif()
set(ZX_AREA_DEPS zx_app_client zx_engine_sdl zx_engine_headless zx_game_scenes zx_game_art)
