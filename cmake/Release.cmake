# What the Windows deliverables carry and how they ship.
#
#  - gs_version_resource(<target> <description>): a VERSIONINFO resource
#    (file and product version from project(), product and company name,
#    copyright, description, original file name) linked into the binary.
#  - gs_split_debug(<target>): after linking, the debug information moves to
#    <file>.debug beside the binary, which keeps only a debug link to it
#    (gdb and addr2line find it there to read crash addresses).
#  - gs_import_libraries(<target> <export list>): the import libraries for
#    mingw (lib<target>.dll.a, GNU dlltool) and for MSVC (<target>.lib,
#    llvm-dlltool 19) and the module-definition file <target>.def that users
#    get, all from the export list; installed with the library.

set(GS_PRODUCT_NAME "Game support programs")
set(GS_COMPANY_NAME "The gamesupport developers")
set(GS_COPYRIGHT "Copyright (c) 2027 The gamesupport developers")

# The one time the release carries (objcopy writes one into every PE file it
# makes; the archive's entries need one): SOURCE_DATE_EPOCH when set, else
# the time of the source tree's last commit, else 1980-01-01 (the earliest a
# zip entry holds). Never the build's own time, so that two builds of the
# same sources give the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(GS_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(GS_SOURCE_DATE_EPOCH 315532800)
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE result)
    if(result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
      set(GS_SOURCE_DATE_EPOCH ${commit_time})
    endif()
  endif()
endif()
if(NOT GS_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$" OR GS_SOURCE_DATE_EPOCH LESS 315532800)
  message(FATAL_ERROR "SOURCE_DATE_EPOCH '${GS_SOURCE_DATE_EPOCH}' is not a time from 1980 on, in seconds since 1970")
endif()

function(gs_version_resource target description)
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(type STREQUAL "EXECUTABLE")
    set(GS_RC_FILETYPE VFT_APP)
    set(GS_RC_FILE ${name}.exe)
  else()
    set(GS_RC_FILETYPE VFT_DLL)
    set(GS_RC_FILE ${name}.dll)
  endif()
  set(GS_RC_INTERNAL ${name})
  set(GS_RC_DESCRIPTION "${description}")
  string(REPLACE "." "," GS_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

function(gs_split_debug target)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy not found: the release needs it to split the debug information off")
  endif()
  # objcopy stamps the PE files it writes with SOURCE_DATE_EPOCH, else with
  # the current time.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${GS_SOURCE_DATE_EPOCH} ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
    COMMENT "Moving the debug information of $<TARGET_FILE_NAME:${target}> to $<TARGET_FILE_NAME:${target}>.debug"
    VERBATIM)
  install(FILES $<TARGET_FILE:${target}>.debug DESTINATION .)
endfunction()

find_program(GS_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool)
# The MSVC import libraries need llvm-dlltool 19 or newer: an older one
# writes an object for every alias (Name@8 for _Name@8) marked not
# SafeSEH-compatible (@feat.00 0), which MSVC projects and lld-link refuse
# under their default /SAFESEH. Debian's llvm-19 installs it as
# llvm-dlltool-19 (its plain llvm-dlltool is older); MSYS2's is new enough.
find_program(GS_MSVC_DLLTOOL NAMES llvm-dlltool-19 llvm-dlltool-20 llvm-dlltool-21 llvm-dlltool
             HINTS /usr/lib/llvm-19/bin)

function(gs_import_libraries target list_file)
  if(NOT GS_DLLTOOL OR NOT GS_MSVC_DLLTOOL)
    message(FATAL_ERROR "The import libraries need GNU dlltool (mingw-w64) and llvm-dlltool 19 or newer (llvm-19)")
  endif()
  gs_read_exports(${list_file} names targets)
  set(dir ${CMAKE_BINARY_DIR}/lib)
  # What users get: the names the DLL exports, decorated as they are; MSVC's
  # lib /def:<target>.def /machine:x86 makes an import library from it.
  set(user_def "LIBRARY \"${target}.dll\"\nEXPORTS\n")
  # A C compiler calls a stdcall function Name with 8 bytes of arguments by
  # the symbol _Name@8, and the DLL exports exactly that name. GNU dlltool:
  # "Name@8 == _Name@8" is the symbol _Name@8 importing the name _Name@8.
  set(gnu_def "LIBRARY \"${target}.dll\"\nEXPORTS\n")
  # llvm-dlltool: "_Name@8" alone is the symbol __Name@8 importing _Name@8
  # by name; "Name@8 == _Name@8" adds the symbol _Name@8 as its alias.
  set(llvm_def "LIBRARY \"${target}.dll\"\nEXPORTS\n")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^_" "" bare ${name})
    string(APPEND user_def "    ${name}\n")
    string(APPEND gnu_def "    ${bare} == ${name}\n")
    string(APPEND llvm_def "    ${name}\n    ${bare} == ${name}\n")
  endforeach()
  file(GENERATE OUTPUT ${dir}/${target}.def CONTENT "${user_def}")
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_gnu.def CONTENT "${gnu_def}")
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_llvm.def CONTENT "${llvm_def}")
  add_custom_command(
    OUTPUT ${dir}/lib${target}.dll.a ${dir}/${target}.lib
    # GNU dlltool names the library's members after the library's path as
    # given: run in lib/ with the bare name, so no build folder is in them.
    COMMAND ${GS_DLLTOOL} -m i386 -d ${CMAKE_CURRENT_BINARY_DIR}/${target}_gnu.def -l lib${target}.dll.a
    COMMAND ${GS_MSVC_DLLTOOL} -m i386 -d ${CMAKE_CURRENT_BINARY_DIR}/${target}_llvm.def -l ${target}.lib
    WORKING_DIRECTORY ${dir}
    DEPENDS ${list_file} ${CMAKE_CURRENT_BINARY_DIR}/${target}_gnu.def ${CMAKE_CURRENT_BINARY_DIR}/${target}_llvm.def
    COMMENT "Import libraries of ${target}.dll"
    VERBATIM)
  add_custom_target(${target}_import_libraries ALL DEPENDS ${dir}/lib${target}.dll.a ${dir}/${target}.lib)
  install(FILES ${dir}/lib${target}.dll.a ${dir}/${target}.lib ${dir}/${target}.def DESTINATION lib)
endfunction()
