// MemCopy's pieces that the tests reach directly: the copy for processors
// without SSE2 is never picked on a machine that has it.
#pragma once
#include <cstdint>

#include "raw.h"

namespace pellam {

// Modulo 2^32, as the addresses themselves: each range starts outside the other.
inline bool Disjoint(uint32_t source, uint32_t destination, uint32_t count) {
    return destination - source >= count && source - destination >= count;
}

// Word by word from the lowest address (disjoint copies under 16 bytes in at
// most four word moves); no vector instruction.
void CopyWithoutVectors(unsigned char* destination, const unsigned char* source, uint32_t count, bool disjoint);

}  // namespace pellam
