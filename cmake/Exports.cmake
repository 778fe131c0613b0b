# Export lists.
#
# Each library keeps one list of its exports as decorated stdcall names, one per
# line, exactly as the host runtime binds them:
#
#     _SetRenderState@8
#     _PokeMemFloat@8 = _PokeMemInt@8     # a second name for the same entry point
#
# '#' starts a comment. From that list:
#  - the Windows build writes a module-definition file so that the DLL exports
#    exactly those names (mingw names a stdcall function Name@N internally; the
#    .def maps the decorated public name onto it), and
#  - the native build links a small program that takes the address of each
#    entry point by its C name, so a listed export without an implementation
#    fails the build there too.

function(gs_read_exports list_file out_names out_targets)
  file(STRINGS ${list_file} lines)
  set(names "")
  set(targets "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^(_[A-Za-z0-9_]+@[0-9]+)[ \t]*(=[ \t]*(_[A-Za-z0-9_]+@[0-9]+))?$")
      set(name ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_3)
        set(target ${CMAKE_MATCH_3})
      else()
        set(target ${CMAKE_MATCH_1})
      endif()
      list(APPEND names ${name})
      list(APPEND targets ${target})
    else()
      message(FATAL_ERROR "${list_file}: not a decorated export: '${line}'")
    endif()
  endforeach()
  set(${out_names} "${names}" PARENT_SCOPE)
  set(${out_targets} "${targets}" PARENT_SCOPE)
endfunction()

# gs_export_list(<target> <list file>): attaches the list to a library target:
# on Windows it links the generated .def, natively it adds the link check
# <target>_export_check.
function(gs_export_list target list_file)
  gs_read_exports(${list_file} names targets)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})

  set(def "LIBRARY ${target}\nEXPORTS\n")
  set(decls "")
  set(refs "")
  set(seen "")
  foreach(name target_name IN ZIP_LISTS names targets)
    # _Name@N -> Name@N, the name mingw gives the stdcall function Name.
    string(REGEX REPLACE "^_" "" internal ${target_name})
    string(APPEND def "    ${name} = ${internal}\n")
    string(REGEX REPLACE "^_([A-Za-z0-9_]+)@[0-9]+$" "\\1" cname ${target_name})
    if(NOT cname IN_LIST seen)
      list(APPEND seen ${cname})
      string(APPEND decls "extern \"C\" void GS_STDCALL ${cname}();\n")
      string(APPEND refs "    reinterpret_cast<const void*>(&${cname}),\n")
    endif()
  endforeach()

  if(WIN32)
    set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    file(GENERATE OUTPUT ${def_file} CONTENT "${def}")
    target_link_options(${target} PRIVATE ${def_file})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def_file})
    return()
  endif()

  set(table ${CMAKE_CURRENT_BINARY_DIR}/${target}_export_check.cpp)
  file(GENERATE OUTPUT ${table} CONTENT
"// Generated from ${list_file}: one reference per exported entry point.
#if defined(__i386__)
#define GS_STDCALL __attribute__((stdcall))
#else
#define GS_STDCALL
#endif
// The declarations only serve to take addresses; the real signatures are in
// the library's sources.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored \"-Wbuiltin-declaration-mismatch\"
#endif
${decls}
static const void* const table[] = {
${refs}};
#include <cstdio>
int main() {
    std::printf(\"${target}: %u entry points linked\\n\", unsigned(sizeof table / sizeof table[0]));
    return 0;
}
")
  add_executable(${target}_export_check ${table})
  target_link_libraries(${target}_export_check PRIVATE ${target})
endfunction()

# gs_check_binary(<target> [<export list>]): a test that looks at the built
# Windows binary's import table (system DLLs only) and, given a list, its
# export table (exactly the listed names, aliases at one address).
function(gs_check_binary target)
  if(NOT WIN32 OR NOT GS_BUILD_TESTS)
    return()
  endif()
  find_program(GS_OBJDUMP NAMES ${CMAKE_OBJDUMP} i686-w64-mingw32-objdump objdump)
  add_test(NAME ${target}_binary_check
           COMMAND sh ${PROJECT_SOURCE_DIR}/tools/check-binary.sh $<TARGET_FILE:${target}> ${ARGN})
  set_tests_properties(${target}_binary_check PROPERTIES ENVIRONMENT "OBJDUMP=${GS_OBJDUMP}" LABELS "binary")
endfunction()
