#include "dds_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dds_files {

uint32_t Get(const Bytes& file, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, file.data() + offset, 4);
    return v;
}

void Set(Bytes& file, size_t offset, uint32_t value) { std::memcpy(file.data() + offset, &value, 4); }

uint32_t LevelBytes(uint32_t width, uint32_t height, uint32_t block) {
    return ((width + 3) / 4) * ((height + 3) / 4) * block;
}

uint32_t BlockBytes(uint32_t fourCC) { return fourCC == FourCC("DXT1") ? 8 : 16; }

std::vector<uint32_t> LevelSizes(uint32_t width, uint32_t height, uint32_t block, uint32_t levels) {
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < levels; ++i) {
        sizes.push_back(LevelBytes(width, height, block));
        width = std::max<uint32_t>(1, width / 2);
        height = std::max<uint32_t>(1, height / 2);
    }
    return sizes;
}

Layout LayoutOf(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels) {
    Layout layout;
    layout.sizes = LevelSizes(width, height, BlockBytes(fourCC), levels);
    size_t offset = at::kData;
    for (uint32_t size : layout.sizes) {
        layout.offsets.push_back(offset);
        offset += size;
    }
    return layout;
}

Bytes Make(uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels) {
    Layout layout = LayoutOf(fourCC, width, height, levels);
    size_t total = at::kData;
    for (uint32_t size : layout.sizes) total += size;
    Bytes file(total, 0);
    Set(file, 0, FourCC("DDS "));
    Set(file, at::kSize, 124);
    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | kFlagLinearSize;
    uint32_t caps = kCapsTexture;
    if (levels > 1) {
        flags |= kFlagMipMapCount;
        caps |= kCapsMipMap | kCapsComplex;
        Set(file, at::kMipMapCount, levels);
    }
    Set(file, at::kFlags, flags);
    Set(file, at::kHeight, height);
    Set(file, at::kWidth, width);
    Set(file, at::kLinearSize, layout.sizes[0]);
    Set(file, 76, 32);  // the pixel format's dwSize
    Set(file, at::kFormatFlags, kFormatFourCC);
    Set(file, at::kFourCC, fourCC);
    Set(file, at::kCaps, caps);
    for (size_t i = at::kData; i < total; ++i) file[i] = static_cast<uint8_t>(i * 131 + (i >> 8) * 7 + 1);
    return file;
}

bool Write(const std::string& path, const Bytes& file) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = file.empty() || std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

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

Bytes Cut(Bytes file, size_t length) {
    file.resize(length);
    return file;
}

Bytes With(Bytes file, size_t offset, uint32_t value) {
    Set(file, offset, value);
    return file;
}

}  // namespace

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
    };
}

std::vector<Case> DamagedFiles(const std::string& fixtures) {
    const uint32_t dxt1 = FourCC("DXT1"), dxt5 = FourCC("DXT5");
    // DXT5 64×64, 7 levels: 4096, 1024, 256, 64, 16, 16, 16 bytes.
    const Bytes good = Make(dxt5, 64, 64, 7);
    const Layout layout = LayoutOf(dxt5, 64, 64, 7);
    const size_t level3 = layout.offsets[3];
    const Bytes plain = Make(dxt1, 8, 8, 1);

    auto refused = [](std::string what, Bytes file, bool beforeCreation = true) {
        Case c{std::move(what), std::move(file), false};
        c.refusedBeforeCreation = beforeCreation;
        return c;
    };
    auto loads = [](std::string what, Bytes file, uint32_t fourCC, uint32_t w, uint32_t h, uint32_t levels) {
        Case c{std::move(what), std::move(file), true};
        c.fourCC = fourCC;
        c.width = w;
        c.height = h;
        c.levels = levels;
        return c;
    };
    Bytes extraLevels = Make(dxt1, 16, 16, 7);  // 5 levels of the full chain and two more 1×1 levels
    Bytes wild = With(good, at::kFlags, Get(good, at::kFlags) | kFlagLpSurface);
    Set(wild, at::kSurface, 0xDEAD0000);
    Bytes trailing = good;
    trailing.insert(trailing.end(), 100, 0xEE);
    Bytes noCount = With(good, at::kFlags, Get(good, at::kFlags) & ~kFlagMipMapCount);  // the full chain: 7
    Set(noCount, at::kMipMapCount, 0);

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
        refused("no DDSD_PIXELFORMAT (DirectDraw would make the display's format)",
                With(good, at::kFlags, Get(good, at::kFlags) & ~kFlagPixelFormat)),
        refused("DXT5 FourCC in an RGB format", With(With(good, at::kFormatFlags, kFormatRgb), at::kRgbBitCount, 32)),
        refused("a mip chain that is not a texture (no DDSCAPS_TEXTURE)",
                With(good, at::kCaps, kCapsMipMap | kCapsComplex)),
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
        loads("a plain DXT1 texture", plain, dxt1, 8, 8, 1),
        loads("mip count beyond the chain, with data for every 1x1 level", extraLevels, dxt1, 16, 16, 7),
        loads("no DDSD_MIPMAPCOUNT: the full chain", noCount, dxt5, 64, 64, 7),
        loads("DDSD_LPSURFACE with a wild address", wild, dxt5, 64, 64, 7),
        loads("bytes after the last level", trailing, dxt5, 64, 64, 7),
    };
    // Found by tools/fuzz-dds.sh: a 4×4 DXT5 chain without DDSD_PIXELFORMAT,
    // which DirectDraw makes in the display's 32-bit format; its 1×1 level
    // has 4 bytes for a 16-byte block.
    // And a 16×16 DXT3 file whose caps (0xECECECEC) make a full mip chain
    // without DDSCAPS_TEXTURE: the level caps do not reach its levels, so only
    // the top would have been filled.
    for (const char* found : {"fuzz-no-pixelformat.dds", "fuzz-chain-not-texture.dds"}) {
        Bytes file = ReadAll(fixtures + "/" + found);
        if (file.empty()) {
            // Not found: a case that cannot pass, so the table says so.
            cases.push_back(loads(std::string("missing fixture ") + found, {}, 0, 0, 0, 0));
            continue;
        }
        cases.push_back(refused(std::string("fuzzer's find: ") + found, file));
    }
    return cases;
}

}  // namespace dds_files
