// Rectangles of the transfer commands, built from an origin and a size with
// plain 32-bit arithmetic: a coordinate that overflows wraps around, as the
// host runtime's own 32-bit integers do, and reaches DirectDraw as it came.
#pragma once

#include <cstdint>

#include "core/dx7.h"

namespace vx {

inline int32_t Add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// {x, y, x + width, y + height}, unclipped.
inline dx::RECT RectAt(int32_t x, int32_t y, int32_t width, int32_t height) {
    return dx::RECT{x, y, Add32(x, width), Add32(y, height)};
}

}  // namespace vx
