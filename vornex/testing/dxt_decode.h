// A DXT1/DXT3/DXT5 block decoder for the tests: it turns what DirectDraw
// compressed, or what a DDS file holds, back into pixels so they can be
// compared with a picture. Written from the block formats themselves; the
// library has no decoder of its own (DirectDraw compresses for it).
#pragma once

#include <cstdint>
#include <vector>

namespace dxt_decode {

// The pixels of one level, row by row, as 0xAARRGGBB with 8-bit channels
// (5- and 6-bit colours widened by repeating their top bits). `fourCC` is
// "DXT1" (8-byte blocks), "DXT2"/"DXT3" (16, explicit alpha) or
// "DXT4"/"DXT5" (16, interpolated alpha); blocks run left to right, then top
// to bottom, and cover width and height rounded up to 4.
std::vector<uint32_t> Decode(uint32_t fourCC, const uint8_t* blocks, uint32_t width, uint32_t height);

}  // namespace dxt_decode
