/*
 * Builds DDS files in memory, reads and writes them on disk, and assembles from them the table of
 * damaged and unusual inputs with the outcome expected of each. LayoutOf decides where each level
 * lies; MakeWith sizes the file from that layout, writes the header and fills the data with a
 * position-dependent pattern. DamagedFiles then starts from a few well-formed files and patches
 * copies of them through With, Cut and Set, so one header word or one length is usually all that
 * separates a case from a file that loads. Apart from the files on disk there is no shared state:
 * each function returns new values.
 */
#include "dds_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dds_files {

// Copies through memcpy because a word inside a byte vector need not be aligned. The bytes are
// taken in the host's order, which equals the file's on a little-endian machine. Nothing checks
// the range: offset + 4 must not exceed the file's size.
uint32_t Get(const Bytes& file, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, file.data() + offset, 4);
    return v;
}

// Overwrites four bytes in place and never grows the file, so the word has to exist already. In
// particular a file from Cut may be too short for it.
void Set(Bytes& file, size_t offset, uint32_t value) { std::memcpy(file.data() + offset, &value, 4); }

// Rounds each side up to whole blocks, so a 1×1 level still takes one block, while a side of 0
// gives 0 bytes. For 16×16 DXT1: (19 / 4) × (19 / 4) × 8 = 4 × 4 × 8 = 128. The arithmetic is
// 32-bit, enough for the small files built here.
uint32_t LevelBytes(uint32_t width, uint32_t height, uint32_t block) {
    return ((width + 3) / 4) * ((height + 3) / 4) * block;
}

// Only DXT1 is told apart; whatever else is passed counts as 16 bytes a block.
uint32_t BlockBytes(uint32_t fourCC) { return fourCC == FourCC("DXT1") ? 8 : 16; }

// The two sides halve independently, so the shorter one waits at 1 while the longer goes on. 32×16
// DXT5 with 6 levels gives 512, 128, 32, 16, 16, 16.
std::vector<uint32_t> LevelSizes(uint32_t width, uint32_t height, uint32_t block, uint32_t levels) {
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < levels; ++i) {
        sizes.push_back(LevelBytes(width, height, block));
        // Without the lower bound of 1 a side would become 0 after the 1-pixel level, and
        // LevelBytes would report levels of no bytes.
        width = std::max<uint32_t>(1, width / 2);
        height = std::max<uint32_t>(1, height / 2);
    }
    return sizes;
}

// Walks kFaces rather than the bits of the argument, so the result has the file's order however
// the mask was put together: 0x4800 gives {0x800, 0x4000}. Bits outside kFaces are ignored, and a
// mask made up only of such bits yields an empty list.
std::vector<uint32_t> ChainsOf(uint32_t faces) {
    std::vector<uint32_t> chains;
    for (uint32_t face : kFaces)
        if (faces & face) chains.push_back(face);
    // A 2D texture counts as one chain, so LayoutOf's loop runs once for it instead of not at all.
    if (faces == 0) chains.push_back(0);
    return chains;
}

// Lays the same chain out once per face, without padding, from byte 128 on. For a 16×16 DXT1 cube
// with 5 levels a face takes 128 + 32 + 8 + 8 + 8 = 184 bytes, so the second face starts at 312,
// which is offsets[At(1, 0)], index 5.
Layout LayoutOf(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces) {
    Layout layout;
    layout.levels = levels;
    const std::vector<uint32_t> chain = LevelSizes(width, height, BlockBytes(fourCC), levels);
    size_t offset = at::kData;
    // Only the number of chains matters here, not which faces they are, since all faces of a map
    // have the same size.
    for (size_t i = 0; i < ChainsOf(faces).size(); ++i)
        for (uint32_t size : chain) {
            layout.sizes.push_back(size);
            layout.offsets.push_back(offset);
            offset += size;
        }
    return layout;
}

namespace {

// Serves both Make and MakeCube; `faces` of 0 selects a 2D texture. The buffer starts zeroed, so
// header words not set below stay 0. `levels` has to be at least 1, because the linear size is
// read from the layout's first entry.
Bytes MakeWith(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces) {
    Layout layout = LayoutOf(fourCC, width, height, levels, faces);
    size_t total = at::kData;
    for (uint32_t size : layout.sizes) total += size;
    Bytes file(total, 0);
    Set(file, 0, FourCC("DDS "));
    // The header's size leaves out the four magic bytes before it: 4 + 124 = 128, where the data
    // start.
    Set(file, at::kSize, 124);
    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | kFlagLinearSize;
    uint32_t caps = kCapsTexture;
    // With a single level both the flag and the count stay unset, so such a file has 0 in the
    // count's word.
    if (levels > 1) {
        flags |= kFlagMipMapCount;
        caps |= kCapsMipMap | kCapsComplex;
        Set(file, at::kMipMapCount, levels);
    }
    // A cube map is a complex surface even with one level per face; its caps are then 0x1008,
    // without the mip-map bit.
    if (faces != 0) {
        caps |= kCapsComplex;
        Set(file, at::kCaps2, kCaps2CubeMap | faces);
    }
    Set(file, at::kFlags, flags);
    Set(file, at::kHeight, height);
    Set(file, at::kWidth, width);
    // The linear size covers the top level of one face only, not the chain and not the whole map.
    Set(file, at::kLinearSize, layout.sizes[0]);
    Set(file, at::kFormatSize, 32);
    Set(file, at::kFormatFlags, kFormatFourCC);
    Set(file, at::kFourCC, fourCC);
    Set(file, at::kCaps, caps);
    // The factor 131 alone would repeat every 256 bytes, as only the low byte is kept; the term
    // with i >> 8 shifts the pattern from one 256-byte page to the next. Byte 128 becomes 129,
    // while byte 384, at the same place in its page, becomes 136.
    for (size_t i = at::kData; i < total; ++i) file[i] = static_cast<uint8_t>(i * 131 + (i >> 8) * 7 + 1);
    return file;
}

}  // namespace

Bytes Make(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels) {
    return MakeWith(fourCC, width, height, levels, 0);
}

Bytes MakeCube(uint32_t fourCC, uint32_t size, uint32_t levels, uint32_t faces) {
    return MakeWith(fourCC, size, size, levels, faces);
}

// Replaces a file that already exists. An empty vector skips fwrite, since its data() may be null,
// and still leaves an empty file behind.
bool Write(const std::string& path, const Bytes& file) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = file.empty() || std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// A file that cannot be opened and one without bytes both come back empty; DamagedFiles uses that
// to notice a missing fixture. A read error ends the loop like the end of the file, with the bytes
// read so far.
Bytes ReadAll(const std::string& path) {
    Bytes bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

namespace {

// Takes the file by value, so the caller's original stays whole. A length beyond the end would pad
// with zeros instead of cutting.
Bytes Cut(Bytes file, size_t length) {
    file.resize(length);
    return file;
}

// Works on its own copy and returns it, which lets calls nest: each outer With patches one more
// word of the inner one's result.
Bytes With(Bytes file, size_t offset, uint32_t value) {
    Set(file, offset, value);
    return file;
}

}  // namespace

// The format given is the one the file holds, which need not be the one in its name. Levels are
// those of the chain, even where the header's count is 0. Entries that stop after the levels are
// 2D textures, as `faces` defaults to 0.
std::vector<WriterFile> WriterFiles() {
    const uint32_t dxt1 = FourCC("DXT1"), dxt3 = FourCC("DXT3"), dxt5 = FourCC("DXT5");
    return {
        {"im-dxt1-64-mips.dds", dxt1, 64, 64, 7},
        {"im-dxt5-32x16-mips.dds", dxt5, 32, 16, 6},
        {"im-dxt1-16-nomips.dds", dxt1, 16, 16, 1},
        {"im-dxt5-4x4.dds", dxt5, 4, 4, 3},
        {"im-dxt3-asked-16.dds", dxt5, 16, 16, 5},  // asked for DXT3, written as DXT5
        {"nv-dxt1-64-mips.dds", dxt1, 64, 64, 7},
        {"nv-dxt3-64x32-mips.dds", dxt3, 64, 32, 7},
        {"nv-dxt3-16-nomips.dds", dxt3, 16, 16, 1},  // mip count 0 without DDSD_MIPMAPCOUNT
        {"nv-dxt5-4x4-mips.dds", dxt5, 4, 4, 3},
        {"nv-dxt5-32x16-nomips.dds", dxt5, 32, 16, 1},
        // Cube maps: six faces, caps2 0xFE00.
        {"gimp-dxt1-cube-16-mips.dds", dxt1, 16, 16, 5, kAllFaces},
        {"gimp-dxt5-cube-8-nomips.dds", dxt5, 8, 8, 1, kAllFaces},  // caps 0x1008, count 1 without its flag
        {"nv-dxt3-cube-8-mips.dds", FourCC("DXT3"), 8, 8, 4, kAllFaces},
    };
}

// A new case should differ from a loadable file in as little as possible, so that a failing test
// points at the word that was changed. `good` and `cube` are const and are patched only as copies.
std::vector<Case> DamagedFiles(const std::string& fixtures) {
    const uint32_t dxt1 = FourCC("DXT1"), dxt5 = FourCC("DXT5");
    // DXT5 64×64, 7 levels: 4096, 1024, 256, 64, 16, 16, 16 bytes.
    const Bytes good = Make(dxt5, 64, 64, 7);
    const Layout layout = LayoutOf(dxt5, 64, 64, 7);
    // 128 + 4096 + 1024 + 256 = 5504; the cut 10 bytes further on leaves 10 of that level's 64
    // bytes.
    const size_t level3 = layout.offsets[3];
    // One level of 32 bytes in a file of 160, so nearly any larger size written into its header
    // asks for more data than it has.
    const Bytes plain = Make(dxt1, 8, 8, 1);
    // Set replaces a whole word, so cases that change a flag start from this value to keep the
    // others.
    const uint32_t goodFlags = Get(good, at::kFlags);

    // The chain fields stay 0, as a refused file has none to compare. `beforeCreation` is passed
    // as false for a zero width, height or mip count, where the table does not claim that the
    // refusal comes before a surface is created.
    auto refused = [](std::string what, Bytes file, bool beforeCreation = true) {
        Case c{std::move(what), std::move(file), false};
        c.refusedBeforeCreation = beforeCreation;
        return c;
    };
    // The expected chain is passed in by hand instead of being read from the header, because the
    // header is what these cases falsify: one with a count word of 0 still expects 7 levels.
    auto loads = [](std::string what, Bytes file, uint32_t fourCC, uint32_t w, uint32_t h, uint32_t levels,
                    uint32_t faces = 0) {
        Case c{std::move(what), std::move(file), true};
        c.fourCC = fourCC;
        c.width = w;
        c.height = h;
        c.levels = levels;
        c.faces = faces;
        return c;
    };
    Bytes extraLevels = Make(dxt1, 16, 16, 7);  // 5 levels of the full chain and two more 1×1 levels
    // DDSD_LPSURFACE tells CreateSurface to use the caller's memory at the given address, so a
    // header handed on unchanged would point it at 0xDEAD0000.
    Bytes wild = With(good, at::kFlags, goodFlags | kFlagLpSurface);
    Set(wild, at::kSurface, 0xDEAD0000);
    Bytes trailing = good;
    trailing.insert(trailing.end(), 100, 0xEE);
    Bytes noCount = With(good, at::kFlags, goodFlags & ~kFlagMipMapCount);  // the full chain: 7
    // Flag and count both go. With the flag kept, a count of 0 is a different case, which the
    // table lists as refused.
    Set(noCount, at::kMipMapCount, 0);

    // What a DDS file means whatever flags its writer left out, and flags
    // that cannot apply to a texture.
    Bytes noFormatAtAll = With(With(good, at::kFlags, goodFlags & ~kFlagPixelFormat), at::kFormatFlags, 0);
    // The FourCC word is now the only thing left that names the format.
    Set(noFormatAtAll, at::kFormatSize, 0);
    // Make writes the same flags for any file with more than one level, so goodFlags fits this
    // 3-level file too; its count word still holds 3.
    Bytes countWithoutFlag = With(Make(dxt5, 64, 64, 3), at::kFlags, goodFlags & ~kFlagMipMapCount);
    Bytes notForATexture = With(good, at::kFlags,
                                goodFlags | kFlagColourKeys | kFlagBackBufferCount | kFlagAlphaBitDepth |
                                    kFlagZBufferBitDepth);
    Set(notForATexture, at::kBackBufferCount, 2);
    Set(notForATexture, at::kAlphaBitDepth, 0x474D4947);  // text, as writers leave there
    // Eight words, from byte 44 up to but not including 76, so the pixel format that follows is
    // left intact.
    for (size_t key = at::kColourKeys; key < at::kFormatSize; key += 4) Set(notForATexture, key, 0x5454564E);
    // The mip count's word is the refresh rate: 60, and the full chain.
    Bytes refreshRate = With(noCount, at::kFlags, (goodFlags & ~kFlagMipMapCount) | kFlagRefreshRate);
    // Taken for a count, 60 would ask for 53 levels more than the file has data for.
    Set(refreshRate, at::kMipMapCount, 60);

    // Cube maps: the six faces of a 16×16 DXT1 map with 5 levels each, 184
    // bytes a face.
    const Bytes cube = MakeCube(dxt1, 16, 5, kAllFaces);
    const uint32_t someFaces = kFaces[1] | kFaces[4];  // -X and +Z
    // 2^31 × 2^31 DXT5 faces with their full chains: the six faces' bytes
    // are 6 × (2^64 / 3 + 32) - 64, which 64-bit arithmetic wraps to 160.
    Bytes cubeWraps = With(With(MakeCube(dxt5, 4, 1, kAllFaces), at::kWidth, 0x80000000u), at::kHeight, 0x80000000u);
    Set(cubeWraps, at::kFlags, Get(cubeWraps, at::kFlags) & ~kFlagMipMapCount);
    // The mip-map cap without a count stands for the full chain: from 2^31 down to 1 that is 32
    // levels a face.
    Set(cubeWraps, at::kCaps, kCapsTexture | kCapsMipMap | kCapsComplex);
    // The data are as long as the wrapped total, so a length check done in wrapping arithmetic
    // would find the file complete. resize pads the 96 bytes of the six 4×4 faces with zeros.
    cubeWraps.resize(at::kData + 160);
    // A count of levels beside its flag but no DDSCAPS_MIPMAP: still a chain,
    // each face's place in the file from the count.
    Bytes countOnlyCube = MakeCube(dxt1, 16, 5, kAllFaces);
    Set(countOnlyCube, at::kCaps, kCapsTexture | kCapsComplex);
    // Face bits without DDSCAPS2_CUBEMAP, which DirectDraw refuses as caps.
    Bytes strayFaces = With(good, at::kCaps2, kFaces[0] | kFaces[3]);
    // 4294967295 x 3435973834 DXT5 of 2 levels: 2^34 x 858993459 and 2^34 x
    // 214748365 bytes, whose sum wraps 64 bits to exactly 0.
    Bytes chainWraps = With(With(Make(dxt5, 4, 4, 2), at::kWidth, 0xFFFFFFFFu), at::kHeight, 3435973834u);
    // A 4x4 DXT5 chain has 3 levels of its own; a count of 0x10000003 asks for
    // 0x10000000 1x1 levels more, whose 16-byte blocks wrap 32 bits to 0.
    Bytes countWraps = With(Make(dxt5, 4, 4, 3), at::kMipMapCount, 0x10000003u);

    // The strings say what is wrong or odd about each file and what follows from it. A count of
    // 1000 on the 7-level file, for example, needs 993 more blocks of 16 bytes, 15888 bytes that
    // are not there.
    std::vector<Case> cases = {
        refused("empty file", {}),
        refused("magic cut after 2 bytes", Cut(good, 2)),
        refused("magic cut after 3 bytes", Cut(good, 3)),
        refused("\"DDS\" and a byte other than a space", With(good, 0, FourCC("DDSX"))),
        refused("magic of another format", With(good, 0, 0x474E5089)),
        refused("magic only", Cut(good, 4)),
        refused("header cut before the format", Cut(good, 60)),
        refused("header cut after the FourCC", Cut(good, 100)),
        refused("header cut one byte short", Cut(good, 127)),
        refused("header without level data", Cut(good, 128)),
        refused("header size 0", With(good, at::kSize, 0)),
        refused("header size 123", With(good, at::kSize, 123)),
        refused("header size 125", With(good, at::kSize, 125)),
        refused("header size of a DDSURFACEDESC (108)", With(good, at::kSize, 108)),
        refused("FourCC DXT2", With(good, at::kFourCC, FourCC("DXT2"))),
        refused("FourCC DXT4", With(good, at::kFourCC, FourCC("DXT4"))),
        refused("FourCC 0 (an RGB format)",
                With(With(With(good, at::kFourCC, 0), at::kFormatFlags, kFormatRgb), at::kRgbBitCount, 32)),
        refused("FourCC of another compression", With(good, at::kFourCC, FourCC("ATI2"))),
        loads("no DDSD_PIXELFORMAT: the FourCC is the format, not the display's",
              With(good, at::kFlags, goodFlags & ~kFlagPixelFormat), dxt5, 64, 64, 7),
        loads("DXT5 FourCC in an RGB format: the FourCC is the format",
              With(With(good, at::kFormatFlags, kFormatRgb), at::kRgbBitCount, 32), dxt5, 64, 64, 7),
        loads("no DDSD_PIXELFORMAT, format flags or format size", noFormatAtAll, dxt5, 64, 64, 7),
        loads("a mip chain that is not a texture (no DDSCAPS_TEXTURE): every DDS file is one",
              With(good, at::kCaps, kCapsMipMap | kCapsComplex), dxt5, 64, 64, 7),
        loads("no DDSD_CAPS", With(good, at::kFlags, goodFlags & ~kFlagCaps), dxt5, 64, 64, 7),
        loads("a mip count of 3 without DDSD_MIPMAPCOUNT: 3 levels", countWithoutFlag, dxt5, 64, 64, 3),
        loads("a mip chain without DDSCAPS_COMPLEX", With(good, at::kCaps, kCapsTexture | kCapsMipMap), dxt5, 64,
              64, 7),
        loads("DDSD_MIPMAPCOUNT 7 without DDSCAPS_MIPMAP: the chain", With(good, at::kCaps, kCapsTexture), dxt5, 64,
              64, 7),
        loads("face bits without DDSCAPS2_CUBEMAP: the 2D texture", strayFaces, dxt5, 64, 64, 7),
        loads("colour keys, a back-buffer count, alpha and Z bit depths", notForATexture, dxt5, 64, 64, 7),
        loads("a refresh rate in the mip count's word", refreshRate, dxt5, 64, 64, 7),
        loads("the primary-surface cap", With(good, at::kCaps, Get(good, at::kCaps) | kCapsPrimarySurface), dxt5, 64,
              64, 7),
        refused("cut inside the top level", Cut(good, at::kData + 1000)),
        refused("cut inside level 3", Cut(good, level3 + 10)),
        refused("cut one byte short of the last level", Cut(good, good.size() - 1)),
        refused("width 0", With(plain, at::kWidth, 0), false),
        refused("height 0", With(plain, at::kHeight, 0), false),
        refused("16384 x 16384 from a small file", With(With(plain, at::kWidth, 16384), at::kHeight, 16384)),
        refused("4 GiB of blocks (65536 x 65536 wraps a 32-bit size to 0)",
                With(With(plain, at::kWidth, 65536 * 4), at::kHeight, 65536 * 4)),
        refused("width 0xFFFFFFFD (width + 3 wraps to 0)", With(plain, at::kWidth, 0xFFFFFFFDu)),
        refused("width and height 0xFFFFFFFF", With(With(plain, at::kWidth, 0xFFFFFFFFu), at::kHeight, 0xFFFFFFFFu)),
        refused("mip count 0", With(good, at::kMipMapCount, 0), false),
        refused("mip count 1000 with data for 7 levels", With(good, at::kMipMapCount, 1000)),
        refused("mip count 0xFFFFFFFF", With(good, at::kMipMapCount, 0xFFFFFFFFu)),
        refused("a volume texture (DDSCAPS2_VOLUME)", With(good, at::kCaps2, kCaps2Volume)),
        refused("a volume texture (DDSD_DEPTH)",
                With(With(good, at::kFlags, goodFlags | kFlagDepth), at::kBackBufferCount, 4)),
        loads("a plain DXT1 texture", plain, dxt1, 8, 8, 1),
        loads("mip count beyond the chain, with data for every 1x1 level", extraLevels, dxt1, 16, 16, 7),
        loads("no DDSD_MIPMAPCOUNT: the full chain", noCount, dxt5, 64, 64, 7),
        loads("DDSD_LPSURFACE with a wild address", wild, dxt5, 64, 64, 7),
        loads("bytes after the last level", trailing, dxt5, 64, 64, 7),
        loads("a cube map of six faces", cube, dxt1, 16, 16, 5, kAllFaces),
        loads("a cube map of two faces (-X, +Z)", MakeCube(dxt1, 16, 5, someFaces), dxt1, 16, 16, 5, someFaces),
        // The sub-level mark is DirectDraw's to set; asked for, it is dropped.
        loads("a cube map whose caps2 asks for the sub-level mark",
              With(cube, at::kCaps2, Get(cube, at::kCaps2) | kCaps2MipMapSubLevel), dxt1, 16, 16, 5, kAllFaces),
        refused("a cube map cut inside its last face", Cut(cube, cube.size() - 100)),
        refused("a cube map that holds five faces' data for six", Cut(cube, cube.size() - 184)),
        refused("a cube map naming no face", With(cube, at::kCaps2, kCaps2CubeMap)),
        refused("a cube map of 2^31 x 2^31 faces whose bytes wrap 2^64 to 160", cubeWraps),
        loads("a cube map with DDSD_MIPMAPCOUNT 5 without DDSCAPS_MIPMAP: each face from its place", countOnlyCube,
              dxt1, 16, 16, 5, kAllFaces),
        refused("a chain of 2 levels whose bytes wrap 2^64 to 0", chainWraps),
        refused("a 4x4 chain whose 1x1 levels beyond its own wrap a 32-bit size to 0", countWraps),
    };
    // Found by tools/fuzz-dds.sh:
    // - a 4×4 DXT5 chain without DDSD_PIXELFORMAT, which DirectDraw would make
    //   in the display's 32-bit format (its 1×1 level would have 4 bytes for a
    //   16-byte block): the FourCC is the format, so it loads;
    // - a 16×16 DXT3 file whose caps (0xECECECEC) make a full mip chain
    //   without DDSCAPS_TEXTURE, and whose caps2 (0xECECECEC) hold
    //   DDSCAPS2_VOLUME: a volume, refused;
    // - a 4×4 DXT5 file whose header says 4294967295 × 4294967295: exactly
    //   2^64 bytes, which 64-bit arithmetic wraps to 0.
    struct Found {
        const char* name;
        // A true here is checked against one fixed chain, 4×4 DXT5 with 3 levels, so a loadable
        // find of another shape needs its format and size added to this struct.
        bool loads;
    };
    for (const Found found : {Found{"fuzz-no-pixelformat.dds", true}, Found{"fuzz-chain-not-texture.dds", false},
                              Found{"fuzz-dxt5-size-wraps.dds", false}}) {
        Bytes file = ReadAll(fixtures + "/" + found.name);
        std::string what = std::string("fuzzer's find: ") + found.name;
        if (file.empty()) {
            // Not found: a case that cannot pass, so the table says so.
            cases.push_back(loads(std::string("missing fixture ") + found.name, {}, 0, 0, 0, 0));
        } else if (found.loads) {
            cases.push_back(loads(what, file, dxt5, 4, 4, 3));
        } else {
            cases.push_back(refused(what, file));
        }
    }
    return cases;
}

}  // namespace dds_files
