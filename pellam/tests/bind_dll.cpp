// Windows binding: pellam.dll from the program's folder, every export found by
// its decorated name, as the host runtime finds them (the cast goes through
// void (*)(), the type GCC accepts as any function's).
#include <windows.h>

#include "pellam_api.h"

HMODULE PellamModule() {
    static const HMODULE module = LoadLibraryA("pellam.dll");
    return module;
}

const PellamApi& Pellam() {
    static const PellamApi api = [] {
        PellamApi bound;
        const HMODULE module = PellamModule();
        if (!module) return bound;
#define PELLAM_BIND_DLL(name, bytes, result, arguments, routine) \
    bound.name = reinterpret_cast<result(PELLAM_TEST_CALL*) arguments>( \
        reinterpret_cast<void (*)()>(GetProcAddress(module, "_" #name "@" #bytes)));
        PELLAM_EXPORTS(PELLAM_BIND_DLL)
#undef PELLAM_BIND_DLL
        return bound;
    }();
    return api;
}
