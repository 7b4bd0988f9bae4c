# Tells the integration tests where the server binary is and builds it first. Runs once the
# tests folder is processed, when zx_tests_integration exists.
function(zx_integration_wire_server)
  if(TARGET zx_tests_integration AND TARGET zandorix-server)
    target_compile_definitions(zx_tests_integration PRIVATE ZX_SERVER_BINARY="$<TARGET_FILE:zandorix-server>")
    add_dependencies(zx_tests_integration zandorix-server)
    # The outage tests start a throwaway PostgreSQL as the store tests do.
    target_sources(zx_tests_integration PRIVATE ${CMAKE_SOURCE_DIR}/tests/store/throwaway_postgres.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/store/throwaway_postgres.cpp
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  # The load generator, checked against the server.
  if(TARGET zx_tests_integration AND TARGET zandorix-load)
    target_compile_definitions(zx_tests_integration PRIVATE ZX_LOAD_BINARY="$<TARGET_FILE:zandorix-load>")
    add_dependencies(zx_tests_integration zandorix-load)
  endif()
  # The client program, for its headless automation (built only with the window backend).
  if(TARGET zx_tests_integration AND TARGET zandorix)
    target_compile_definitions(zx_tests_integration PRIVATE ZX_CLIENT_BINARY="$<TARGET_FILE:zandorix>")
    add_dependencies(zx_tests_integration zandorix)
  endif()
endfunction()
cmake_language(DEFER CALL zx_integration_wire_server)

# The cluster tests share the store tests' throwaway PostgreSQL.
function(zx_integration_add_postgres)
  if(TARGET zx_tests_integration)
    set(pg ${CMAKE_SOURCE_DIR}/tests/store/throwaway_postgres.cpp)
    target_sources(zx_tests_integration PRIVATE ${pg})
    set_source_files_properties(${pg} TARGET_DIRECTORY zx_tests_integration PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()
cmake_language(DEFER CALL zx_integration_add_postgres)
