# The consumer in MSVC's dialect without MSVC: Clang for i686-pc-windows-msvc
# (_MSC_VER), linked by lld-link under its default /SAFESEH, with no C runtime
# (the game's entry is header_use_entry, HEADER_USE_NO_CRT) and kernel32 from
# the import library GS_KERNEL32_LIB names.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT "-DHEADER_USE_NO_CRT")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/entry:header_use_entry@0")
set(CMAKE_C_STANDARD_LIBRARIES "${GS_KERNEL32_LIB}" CACHE STRING "")
