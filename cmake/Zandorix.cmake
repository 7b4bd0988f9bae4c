# House helpers: one library per folder, sources found by glob so that
# adding a file needs no CMake edit.

set(ZX_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# zx_library(<target> [DEPS <targets...>] [GAME | NO_SDL])
# Builds the .cpp files of the calling folder into <target>.
# GAME marks a game layer target (and the pure rules): the poisoned include folders come first, so
# an SDL, asio or sqlite include there stops the build. NO_SDL (the engine
# core) poisons only the SDL headers.
function(zx_library target)
  cmake_parse_arguments(ZX "GAME;NO_SDL" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${ZX_ROOT})
    target_link_libraries(${target} PUBLIC ${ZX_DEPS})
    if(ZX_GAME)
      target_include_directories(${target} BEFORE PRIVATE ${ZX_ROOT}/cmake/poison/sdl
                                                          ${ZX_ROOT}/cmake/poison/outside)
    elseif(ZX_NO_SDL)
      target_include_directories(${target} BEFORE PRIVATE ${ZX_ROOT}/cmake/poison/sdl)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${ZX_ROOT})
    target_link_libraries(${target} INTERFACE ${ZX_DEPS})
  endif()
endfunction()

# zx_tests(<area> [ONE_PROCESS] [DEPS <targets...>])
# Builds tests/<area>/*.cpp into zx_tests_<area>; every test carries the label <area>.
# ONE_PROCESS runs the whole program as one test (for areas that share an expensive fixture).
function(zx_tests area)
  cmake_parse_arguments(ZX "ONE_PROCESS" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(zx_tests_${area} ${sources})
  target_link_libraries(zx_tests_${area} PRIVATE ${ZX_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
  if(ZX_ONE_PROCESS)
    add_test(NAME ${area}_suite COMMAND zx_tests_${area} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${area}_suite PROPERTIES LABELS ${area})
    return()
  endif()
  gtest_discover_tests(zx_tests_${area}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${area}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
