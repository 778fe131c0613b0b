// RECT comparison and printing for the transfer tests' GoogleTest checks.
#pragma once

#include <ostream>

#include "core/dx7.h"

namespace dx {

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

}  // namespace dx
