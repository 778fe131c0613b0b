// DDS files for the tests of the DDS reader, built byte by byte from the file
// format's side (offsets and flag values written down here, not taken from
// the library or a DirectX header), and the table of damaged files that both
// the tests on the double and the tests on Wine load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dds_files {

using Bytes = std::vector<uint8_t>;

// File offsets of the header's words (the header starts at byte 4).
namespace at {
constexpr size_t kSize = 4;
constexpr size_t kFlags = 8;
constexpr size_t kHeight = 12;
constexpr size_t kWidth = 16;
constexpr size_t kLinearSize = 20;
constexpr size_t kBackBufferCount = 24;  // also dwDepth
constexpr size_t kMipMapCount = 28;      // also dwRefreshRate
constexpr size_t kAlphaBitDepth = 32;
constexpr size_t kSurface = 40;
constexpr size_t kColourKeys = 44;  // four keys of 8 bytes, to 76
constexpr size_t kFormatSize = 76;
constexpr size_t kFormatFlags = 80;
constexpr size_t kFourCC = 84;
constexpr size_t kRgbBitCount = 88;
constexpr size_t kCaps = 108;
constexpr size_t kCaps2 = 112;
constexpr size_t kData = 128;
}  // namespace at

constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPixelFormat = 0x1000;
constexpr uint32_t kFlagLpSurface = 0x800, kFlagMipMapCount = 0x20000, kFlagLinearSize = 0x80000;
constexpr uint32_t kFlagBackBufferCount = 0x20, kFlagZBufferBitDepth = 0x40, kFlagAlphaBitDepth = 0x80;
constexpr uint32_t kFlagColourKeys = 0x2000 | 0x4000 | 0x8000 | 0x10000, kFlagRefreshRate = 0x40000;
constexpr uint32_t kFlagDepth = 0x800000;
constexpr uint32_t kFormatFourCC = 0x4, kFormatRgb = 0x40;
constexpr uint32_t kCapsComplex = 0x8, kCapsPrimarySurface = 0x200, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2MipMapSubLevel = 0x10000, kCaps2Volume = 0x200000;
// A cube map's faces (dwCaps2 bits) in the order a file holds them: +X, -X,
// +Y, -Y, +Z, -Z.
constexpr uint32_t kFaces[6] = {0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};
constexpr uint32_t kAllFaces = 0xFC00;

constexpr uint32_t FourCC(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

uint32_t Get(const Bytes& file, size_t offset);
void Set(Bytes& file, size_t offset, uint32_t value);

// Bytes of one level: whole 4×4 blocks of 8 (DXT1) or 16 bytes.
uint32_t LevelBytes(uint32_t width, uint32_t height, uint32_t block);
uint32_t BlockBytes(uint32_t fourCC);

// The byte sizes of a chain's levels, top first: `levels` levels halving
// down to 1×1 and staying there.
std::vector<uint32_t> LevelSizes(uint32_t width, uint32_t height, uint32_t block, uint32_t levels);

// A DDS file of the format `fourCC` written as a careful writer would:
// DDSD_CAPS|HEIGHT|WIDTH|PIXELFORMAT|LINEARSIZE, a FOURCC pixel format, and
// for levels > 1 DDSD_MIPMAPCOUNT with caps TEXTURE|MIPMAP|COMPLEX (levels 1:
// caps TEXTURE, no count). Level data follow the header, each byte a
// function of its position in the file, so a level read from the wrong place
// shows.
Bytes Make(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels);

// A cube map of `faces` (dwCaps2 face bits) with `levels` levels on each
// face, written as Make writes a 2D texture, with DDSCAPS_COMPLEX and
// DDSCAPS2_CUBEMAP; the faces' data follow one another in the file's order.
Bytes MakeCube(uint32_t fourCC, uint32_t size, uint32_t levels, uint32_t faces);

// The face bits of `faces` in the file's order; {0}, one 2D chain, for 0.
std::vector<uint32_t> ChainsOf(uint32_t faces);

// Where a file's levels start, and their sizes, as the writer laid them out:
// chain after chain (face after face of a cube map), top level first.
struct Layout {
    std::vector<size_t> offsets;
    std::vector<uint32_t> sizes;
    // Index in offsets and sizes of level `level` of chain `chain`.
    size_t levels = 0;
    size_t At(size_t chain, size_t level) const { return chain * levels + level; }
};
Layout LayoutOf(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces = 0);

bool Write(const std::string& path, const Bytes& file);
Bytes ReadAll(const std::string& path);

// A damaged or unusual file and what the reader must do with it: refuse it
// (nothing created, the texture as it was) or load it whole. A loadable
// file's expected chain is given as format, size and levels (its data follow
// the header as Make lays them out).
struct Case {
    std::string what;
    Bytes file;
    bool loads;
    // For files that load: the chain DirectDraw builds, on each face of a
    // cube map (the face bits of dwCaps2; 0 for a 2D texture).
    uint32_t fourCC = 0, width = 0, height = 0, levels = 0, faces = 0;
    // For refused files: refused before any surface is created.
    bool refusedBeforeCreation = true;
};
// The files ImageMagick, nvcompress and GIMP wrote (fixtures/make-fixtures.sh)
// and the chains each holds.
struct WriterFile {
    const char* name;
    uint32_t fourCC, width, height, levels;
    uint32_t faces = 0;  // of a cube map
};
std::vector<WriterFile> WriterFiles();

// The table: files built here, and the inputs the fuzzer found, read from
// `fixtures` (the folder the committed DDS files were copied to).
std::vector<Case> DamagedFiles(const std::string& fixtures);

}  // namespace dds_files
