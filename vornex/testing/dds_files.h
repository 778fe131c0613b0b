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
constexpr size_t kMipMapCount = 28;
constexpr size_t kSurface = 40;
constexpr size_t kFormatFlags = 80;
constexpr size_t kFourCC = 84;
constexpr size_t kRgbBitCount = 88;
constexpr size_t kCaps = 108;
constexpr size_t kData = 128;
}  // namespace at

constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPixelFormat = 0x1000;
constexpr uint32_t kFlagLpSurface = 0x800, kFlagMipMapCount = 0x20000, kFlagLinearSize = 0x80000;
constexpr uint32_t kFormatFourCC = 0x4, kFormatRgb = 0x40;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;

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

// Where a file's levels start, and their sizes, as the writer laid them out.
struct Layout {
    std::vector<size_t> offsets;
    std::vector<uint32_t> sizes;
};
Layout LayoutOf(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels);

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
    // For files that load: the chain DirectDraw builds.
    uint32_t fourCC = 0, width = 0, height = 0, levels = 0;
    // For refused files: refused before any surface is created.
    bool refusedBeforeCreation = true;
};
// The files ImageMagick and nvcompress wrote (fixtures/make-fixtures.sh) and
// the chain each holds.
struct WriterFile {
    const char* name;
    uint32_t fourCC, width, height, levels;
};
std::vector<WriterFile> WriterFiles();

// The table: files built here, and the inputs the fuzzer found, read from
// `fixtures` (the folder the committed DDS files were copied to).
std::vector<Case> DamagedFiles(const std::string& fixtures);

}  // namespace dds_files
