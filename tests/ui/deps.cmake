# The UI tests drive screens through the client's own wiring and autopilot (zx_app_client, the
# app's sources but main.cpp), so the tests and the program tap the same way. They draw with SDL:
# a build without it has no UI tests. Some screens play against the in-memory network
# (zx_services_local), which the client itself does not link; the first evening plays against the
# real zandorix-server (the integration tests' ServerProcess), paced on the wall clock
# (zx_app_sim's RealTimePace).
if(ZX_WITH_SDL)
  set(ZX_AREA_DEPS zx_app_client zx_engine_sdl zx_engine_view zx_engine_headless zx_game_scenes
                   zx_game_art zx_services_local zx_app_sim zx_server_store)
  function(zx_ui_wire_server)
    if(TARGET zx_tests_ui AND TARGET zandorix-server)
      set(process ${CMAKE_SOURCE_DIR}/tests/integration/server_process.cpp)
      target_sources(zx_tests_ui PRIVATE ${process})
      set_source_files_properties(${process} TARGET_DIRECTORY zx_tests_ui PROPERTIES
                                  SKIP_UNITY_BUILD_INCLUSION ON)
      target_compile_definitions(zx_tests_ui PRIVATE
                                 ZX_SERVER_BINARY="$<TARGET_FILE:zandorix-server>")
      add_dependencies(zx_tests_ui zandorix-server)
    endif()
  endfunction()
  cmake_language(DEFER CALL zx_ui_wire_server)
endif()
