/*
 * Decodes DXT blocks into rows of 32-bit pixels. Decode walks the blocks in row order, has the
 * helpers fill sixteen colours and sixteen alphas for each, then copies the texels that fall
 * inside the picture. The helpers keep no state and read multi-byte values byte by byte, low byte
 * first, so neither host byte order nor alignment matters. The caller must supply every block of
 * the rounded-up size, since no length is checked.
 */
#include "dxt_decode.h"

namespace dxt_decode {
namespace {

uint32_t Word16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// Repeating the top bits maps the full range exactly: 31 becomes 255 and 0 stays 0, while a red of
// 16 becomes 128 | 4 = 132.
void Widen565(uint32_t c, int& r, int& g, int& b) {
    int r5 = (c >> 11) & 31, g6 = (c >> 5) & 63, b5 = c & 31;
    r = (r5 << 3) | (r5 >> 2);
    g = (g6 << 2) | (g6 >> 4);
    b = (b5 << 3) | (b5 >> 2);
}

uint32_t Pack(int a, int r, int g, int b) { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The 16 colours of a colour block (alpha 255, or 0 for DXT1's transparent
// index). `fourColours` forces the four-colour mode, as DXT2 to DXT5 use it.
void ColourBlock(const uint8_t* block, bool fourColours, uint32_t out[16]) {
    uint32_t c0 = Word16(block), c1 = Word16(block + 2);
    int r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
    Widen565(c0, r[0], g[0], b[0]);
    Widen565(c1, r[1], g[1], b[1]);
    // The raw 565 words are compared, not the widened colours. Equal words take the three-colour
    // branch, where index 3 is transparent black.
    if (fourColours || c0 > c1) {
        r[2] = (2 * r[0] + r[1]) / 3, g[2] = (2 * g[0] + g[1]) / 3, b[2] = (2 * b[0] + b[1]) / 3;
        r[3] = (r[0] + 2 * r[1]) / 3, g[3] = (g[0] + 2 * g[1]) / 3, b[3] = (b[0] + 2 * b[1]) / 3;
    } else {
        r[2] = (r[0] + r[1]) / 2, g[2] = (g[0] + g[1]) / 2, b[2] = (b[0] + b[1]) / 2;
        r[3] = g[3] = b[3] = 0;
        a[3] = 0;
    }
    uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                       uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i) {
        int k = (indices >> (2 * i)) & 3;
        out[i] = Pack(a[k], r[k], g[k], b[k]);
    }
}

void ExplicitAlpha(const uint8_t* block, uint32_t alpha[16]) {
    for (int i = 0; i < 16; ++i) {
        // The low nibble comes first, so byte 0xF8 gives alpha 136 and then 255; multiplying by 17
        // spreads 0 to 15 over 0 to 255.
        int nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
        alpha[i] = uint32_t(nibble * 17);
    }
}

void InterpolatedAlpha(const uint8_t* block, uint32_t alpha[16]) {
    int a[8];
    a[0] = block[0];
    a[1] = block[1];
    // The order of the endpoints selects the table. Endpoints 70 and 0 give six steps between
    // them, 60 down to 10; endpoints 0 and 50 give four, 10 to 40, plus fixed 0 and 255.
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    } else {
        for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    // A 3-bit index can straddle two bytes (texel 2 uses bits 6 to 8), so all 48 bits are joined
    // first. The cast must precede the shift, which reaches 40.
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) alpha[i] = uint32_t(a[(bits >> (3 * i)) & 7]);
}

}  // namespace

std::vector<uint32_t> Decode(uint32_t fourCC, const uint8_t* blocks, uint32_t width, uint32_t height) {
    // Only the last character of the code is examined, and any digit but 1, 2 or 3 is decoded as
    // interpolated alpha.
    char digit = char(fourCC >> 24);
    bool dxt1 = digit == '1';
    bool explicitAlpha = digit == '2' || digit == '3';
    size_t blockBytes = dxt1 ? 8 : 16;
    uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t by = 0; by < down; ++by)
        for (uint32_t bx = 0; bx < across; ++bx) {
            const uint8_t* block = blocks + (size_t(by) * across + bx) * blockBytes;
            uint32_t colours[16], alpha[16];
            if (dxt1) {
                ColourBlock(block, false, colours);
                for (int i = 0; i < 16; ++i) alpha[i] = colours[i] >> 24;
            } else {
                (explicitAlpha ? ExplicitAlpha : InterpolatedAlpha)(block, alpha);
                ColourBlock(block + 8, true, colours);
            }
            for (int i = 0; i < 16; ++i) {
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Texels past the edge are dropped: at width 5 the second block supplies only
                // column 4.
                if (x < width && y < height) pixels[size_t(y) * width + x] = (colours[i] & 0xFFFFFF) | alpha[i] << 24;
            }
        }
    return pixels;
}

}  // namespace dxt_decode
