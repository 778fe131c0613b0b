# Test set-up shared by both configurations.
#
# GoogleTest is built from Debian's source package (/usr/src/googletest) with
# the same compiler and flags as the code under test. Windows test programs run
# under Wine through tools/wine-run, which is the cross-compiling emulator
# unless the toolchain file names another one.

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

if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run)
endif()

# gs_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
# One test program; CTest runs it (under Wine for Windows builds) and
# GoogleTest's own summary says which cases ran.
function(gs_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set(labels ${T_LABELS})
  if(WIN32)
    list(APPEND labels wine)
  else()
    list(APPEND labels native)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 300)
endfunction()
