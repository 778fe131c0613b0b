/*
 * Follows attached surfaces down a mip chain one level at a time, holding only borrowed pointers
 * between steps.
 */
#include "core/mip.h"

namespace vx {

dx::IDirectDrawSurface7* WalkToLevel(dx::IDirectDrawSurface7* top, int32_t level, dx::DWORD caps,
                                     int32_t* reached) {
    dx::IDirectDrawSurface7* current = top;
    int32_t steps = 0;
    for (; steps < level; ++steps) {
        dx::DDSCAPS2 levelCaps = LevelCaps(caps);
        dx::IDirectDrawSurface7* next = nullptr;
        // Breaking skips the increment, so asking a four-level chain for level 4 reports 3 steps.
        if (current->GetAttachedSurface(&levelCaps, &next) < 0 || !next) break;
        next->Release();
        current = next;
    }
    if (reached) *reached = steps;
    return current;
}

}  // namespace vx
