# Test set-up shared by both configurations.
#
# GoogleTest is built from Debian's source package (/usr/src/googletest) with
# the same compiler and flags as the code under test. Windows test programs run
# under Wine through tools/wine-run, which is the cross-compiling emulator
# unless the toolchain file names another one.

if(GS_BUILD_TESTS)
  # GoogleTest needs std::mutex, which a mingw compiler of the win32 thread
  # model lacks (Debian's -posix variants have it). Such a toolchain still
  # builds the deliverables.
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("#include <mutex>\nint main() { std::mutex m; m.lock(); m.unlock(); }"
                            GS_HAVE_STD_MUTEX)
  if(NOT GS_HAVE_STD_MUTEX)
    message(WARNING "This compiler has no std::mutex (a win32 thread model?): building without the tests. "
                    "Use the -posix compiler (cmake/mingw-i686.cmake does) to build them.")
    set(GS_BUILD_TESTS OFF)
  endif()
endif()

if(NOT GS_BUILD_TESTS)
  return()
endif()

enable_testing()

set(GS_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(NOT EXISTS ${GS_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found at ${GS_GTEST_SOURCE}: run tools/setup.sh "
                      "or pass -DGS_GTEST_SOURCE=<path>, or -DGS_BUILD_TESTS=OFF")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${GS_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The main of every test program (test_main.cpp: how a Windows one ends).
add_library(gs_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp)
target_link_libraries(gs_test_main PUBLIC GTest::gtest)

if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run)
endif()

# Windows programs of one test run share one virtual display and one Wine
# prefix (with its server), both owned by this build directory: a fixture
# starts the display and the Wine session before the first of them and stops
# both after the last, so concurrent programs never lose their display and no
# test's output is held open by the session's own programs (see
# tools/wine-display). (Built on Windows itself, the programs run directly
# and need none of this.)
set(GS_UNDER_WINE OFF)
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(GS_UNDER_WINE ON)
endif()
if(GS_UNDER_WINE)
  set(GS_WINE_ENV "GS_DISPLAY_FILE=${CMAKE_BINARY_DIR}/wine-display.env"
                  "GS_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
  add_test(NAME wine_display_start
           COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-display session ${CMAKE_BINARY_DIR}/wine-display.env)
  add_test(NAME wine_display_stop
           COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-display stop ${CMAKE_BINARY_DIR}/wine-display.env)
  set_tests_properties(wine_display_start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${GS_WINE_ENV}")
  set_tests_properties(wine_display_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${GS_WINE_ENV}")
  # The same for the tests that run again on a 16-bit display: a display of
  # depth 16 and a prefix of their own (Wine takes the display's format once
  # for a prefix's server).
  set(GS_WINE16_ENV "GS_DISPLAY_FILE=${CMAKE_BINARY_DIR}/wine-display-16.env"
                    "GS_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix16" "GS_DISPLAY_DEPTH=16")
  add_test(NAME wine16_display_start
           COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-display session ${CMAKE_BINARY_DIR}/wine-display-16.env)
  add_test(NAME wine16_display_stop
           COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-display stop ${CMAKE_BINARY_DIR}/wine-display-16.env)
  set_tests_properties(wine16_display_start PROPERTIES FIXTURES_SETUP wine16 ENVIRONMENT "${GS_WINE16_ENV}")
  set_tests_properties(wine16_display_stop PROPERTIES FIXTURES_CLEANUP wine16 ENVIRONMENT "${GS_WINE16_ENV}")
endif()

# gs_wine_test(<test>): a test that runs Windows programs under Wine (every
# gs_add_test of the Windows build is one; call it for other add_test ones).
function(gs_wine_test name)
  if(GS_UNDER_WINE)
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${GS_WINE_ENV})
    set_property(TEST ${name} APPEND PROPERTY LABELS wine)
  endif()
endfunction()

# gs_wine_session_test(<test> <session>): a test that runs Windows programs
# under Wine on a virtual display and in a Wine prefix of its own
# (<build>/wineprefix-<session>), started by a fixture before it and stopped
# after it. Programs that share the screen with nothing else (the launcher's
# windows, which would cover each other and take the keyboard focus from each
# other) run so beside the other tests instead of one at a time.
function(gs_wine_session_test name session)
  if(NOT GS_UNDER_WINE)
    return()
  endif()
  set(env "GS_DISPLAY_FILE=${CMAKE_BINARY_DIR}/wine-display-${session}.env"
          "GS_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-${session}")
  if(NOT TEST wine_${session}_start)
    add_test(NAME wine_${session}_start
             COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-display session ${CMAKE_BINARY_DIR}/wine-display-${session}.env)
    add_test(NAME wine_${session}_stop
             COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-display stop ${CMAKE_BINARY_DIR}/wine-display-${session}.env)
    # A fresh prefix is made by the start (wineboot), which on a busy
    # machine takes a while.
    set_tests_properties(wine_${session}_start PROPERTIES FIXTURES_SETUP wine_${session} ENVIRONMENT "${env}"
                         TIMEOUT 300)
    set_tests_properties(wine_${session}_stop PROPERTIES FIXTURES_CLEANUP wine_${session} ENVIRONMENT "${env}")
  endif()
  set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine_${session})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${env})
  set_property(TEST ${name} APPEND PROPERTY LABELS wine)
endfunction()

# gs_at_16bpp(<test> COMMAND ... [ENVIRONMENT ...]): under Wine, the test
# once more as <test>_16bpp on the 16-bit display (labels wine and wine16).
# Many games of the runtime run at 16 bits per pixel: the library's Wine
# tests run at both depths.
function(gs_at_16bpp name)
  cmake_parse_arguments(T "" "" "COMMAND;ENVIRONMENT" ${ARGN})
  if(NOT GS_UNDER_WINE)
    return()
  endif()
  add_test(NAME ${name}_16bpp COMMAND ${T_COMMAND})
  set_tests_properties(${name}_16bpp PROPERTIES TIMEOUT 300 LABELS "wine;wine16" FIXTURES_REQUIRED wine16
                       ENVIRONMENT "${GS_WINE16_ENV};${T_ENVIRONMENT}")
endfunction()

# gs_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [AT_16BPP])
# One test program; CTest runs it (under Wine for Windows builds) and
# GoogleTest's own summary says which cases ran. AT_16BPP: a Wine test that
# runs on the 16-bit display too (gs_at_16bpp).
function(gs_add_test name)
  cmake_parse_arguments(T "AT_16BPP" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock gs_test_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
  if(WIN32)
    gs_wine_test(${name})
    if(T_AT_16BPP)
      gs_at_16bpp(${name} COMMAND ${name})
    endif()
  else()
    set_property(TEST ${name} APPEND PROPERTY LABELS native)
  endif()
endfunction()
