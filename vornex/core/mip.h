// Walking a texture's mip chain from its top-level surface.
//
// Each level is reached from the one above with
// IDirectDrawSurface7::GetAttachedSurface (slot 12) and the caps of a mip
// level; the chain owned by the top-level surface keeps every level alive for
// the rest of a call, so a walk releases each level reference it obtains at
// once, exactly once, and never releases the top-level surface.
#pragma once

#include <cstdint>

#include "core/dx7.h"

namespace vx {

// The DDSCAPS2 that steps to the next smaller level: dwCaps as given, the
// other three words 0.
inline dx::DDSCAPS2 LevelCaps(dx::DWORD caps) {
    dx::DDSCAPS2 levelCaps{};
    levelCaps.dwCaps = caps;
    return levelCaps;
}

// The surface `level` steps below `top` (level 0 or below: `top`, with no
// call). When GetAttachedSurface fails the walk stops at the last level
// reached, without a report; `reached`, when given, receives the number of
// steps taken. The caller gets no reference of its own.
dx::IDirectDrawSurface7* WalkToLevel(dx::IDirectDrawSurface7* top, int32_t level, dx::DWORD caps,
                                     int32_t* reached = nullptr);

}  // namespace vx
