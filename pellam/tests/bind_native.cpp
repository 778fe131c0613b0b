// Native binding: the library's own functions, each under the pointer type its
// export name is called with (PokeMemFloat is PokeMemInt taking a float; the
// cast goes through void (*)(), the type GCC accepts as any function's).
#include "pellam.h"
#include "pellam_api.h"

const PellamApi& Pellam() {
    static const PellamApi api = [] {
        PellamApi bound;
#define PELLAM_BIND_NATIVE(name, bytes, result, arguments, routine) \
    bound.name = reinterpret_cast<result(PELLAM_TEST_CALL*) arguments>(reinterpret_cast<void (*)()>(&::routine));
        PELLAM_EXPORTS(PELLAM_BIND_NATIVE)
#undef PELLAM_BIND_NATIVE
        return bound;
    }();
    return api;
}
