#include "transfer/dds.h"

#include <cstdint>
#include <cstdio>

#include "core/device_control.h"
#include "core/host.h"
#include "core/library_state.h"

using vx::state;
using namespace dx;

namespace {

constexpr DWORD kMagic = MakeFourCC('D', 'D', 'S', ' ');
constexpr long kDataOffset = 4 + sizeof(DDSURFACEDESC2);  // magic, then the header

// The caps that step from one level of the loaded chain to the next; on a cube
// face with the sub-level caps too, or DirectDraw answers with another face.
constexpr DWORD kLevelCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;

// A cube map's faces in the order a DDS file holds them.
constexpr DWORD kCubeFaces[] = {DDSCAPS2_CUBEMAP_POSITIVEX, DDSCAPS2_CUBEMAP_NEGATIVEX, DDSCAPS2_CUBEMAP_POSITIVEY,
                                DDSCAPS2_CUBEMAP_NEGATIVEY, DDSCAPS2_CUBEMAP_POSITIVEZ, DDSCAPS2_CUBEMAP_NEGATIVEZ};
constexpr int kMaxFaces = 6;

// Header flags that cannot apply to a texture being loaded: colour keys, a
// back-buffer count, alpha and Z bit depths, a refresh rate. DirectDraw
// refuses some of them for a texture.
constexpr DWORD kFlagsNotForATexture = DDSD_CKDESTOVERLAY | DDSD_CKDESTBLT | DDSD_CKSRCOVERLAY | DDSD_CKSRCBLT |
                                       DDSD_BACKBUFFERCOUNT | DDSD_ALPHABITDEPTH | DDSD_ZBUFFERBITDEPTH |
                                       DDSD_REFRESHRATE;

// The last header read, kept until the next load.
DDSURFACEDESC2 ddsHeader;

// Bytes per 4×4 block of a FourCC the reader loads, 0 for any other.
DWORD BlockBytes(DWORD fourCC) {
    if (fourCC == MakeFourCC('D', 'X', 'T', '1')) return 8;
    if (fourCC == MakeFourCC('D', 'X', 'T', '3') || fourCC == MakeFourCC('D', 'X', 'T', '5')) return 16;
    return 0;
}

// Sizes in 64 bits that stop at the largest value instead of wrapping round:
// no file holds that many bytes, so a header asking for more than 64 bits can
// count is refused like any other the file cannot hold.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t SaturatingMul(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// A level's rows of 4×4 blocks, and the bytes of one such row.
uint64_t BlockRows(DWORD height) { return (uint64_t{height} + 3) / 4; }
uint64_t RowBytes(DWORD width, DWORD block) { return SaturatingMul((uint64_t{width} + 3) / 4, block); }

// A level's bytes: whole blocks covering width × height.
uint64_t LevelBytes(DWORD width, DWORD height, DWORD block) {
    return SaturatingMul(RowBytes(width, block), BlockRows(height));
}

// The level data of one chain that a description makes DirectDraw create: the
// top level, and for a mip-mapped complex texture the levels of its chain
// (the full chain without DDSD_MIPMAPCOUNT; DirectDraw adds 1×1 levels for a
// count beyond it).
uint64_t ChainBytes(const DDSURFACEDESC2& desc, DWORD block) {
    DWORD width = desc.dwWidth, height = desc.dwHeight;
    uint64_t bytes = LevelBytes(width, height, block);
    if ((desc.ddsCaps.dwCaps & (DDSCAPS_MIPMAP | DDSCAPS_COMPLEX)) != (DDSCAPS_MIPMAP | DDSCAPS_COMPLEX)) return bytes;
    bool counted = (desc.dwFlags & DDSD_MIPMAPCOUNT) != 0;
    uint64_t levels = 1;
    while ((width > 1 || height > 1) && (!counted || levels < desc.dwMipMapCount)) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        bytes = SaturatingAdd(bytes, LevelBytes(width, height, block));
        ++levels;
    }
    if (counted && desc.dwMipMapCount > levels) bytes = SaturatingAdd(bytes, (desc.dwMipMapCount - levels) * block);
    return bytes;
}

// The description DirectDraw is given for a DDS header: what a DDS file
// means, whatever flags its writer left out, and without what cannot apply
// to a texture being loaded; every other word as the header has it. Readers
// must not rely on DDSD_CAPS, DDSD_PIXELFORMAT, DDSD_MIPMAPCOUNT or
// DDSCAPS_MIPMAP.
void DescribeTexture(DDSURFACEDESC2& desc) {
    bool countFlagged = (desc.dwFlags & DDSD_MIPMAPCOUNT) != 0;
    // The word of the mip count is a refresh rate where the header says so.
    bool countMeant = countFlagged || !(desc.dwFlags & DDSD_REFRESHRATE);
    // With DDSD_LPSURFACE DirectDraw would put the surface at the address the
    // file names.
    desc.dwFlags &= ~(DDSD_LPSURFACE | kFlagsNotForATexture);
    desc.lpSurface = nullptr;
    // The FourCC is the format: without DDSD_PIXELFORMAT DirectDraw would make
    // the display's, and with DDPF_RGB an RGB one.
    desc.dwFlags |= DDSD_CAPS | DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC | (desc.ddpfPixelFormat.dwFlags & DDPF_ALPHAPIXELS);
    // Every DDS file is a texture, never the primary surface.
    desc.ddsCaps.dwCaps = (desc.ddsCaps.dwCaps | DDSCAPS_TEXTURE) & ~DDSCAPS_PRIMARYSURFACE;
    // A mip count above 1 is a chain of that many levels: flagged, whatever
    // the caps say (the format calls DDSCAPS_MIPMAP optional); unflagged, where
    // DDSCAPS_MIPMAP says the word is a count. Without the chain caps
    // DirectDraw would make the top level alone and the file's later faces
    // would be read from the wrong places.
    bool chain = countFlagged || (countMeant && (desc.ddsCaps.dwCaps & DDSCAPS_MIPMAP));
    if (chain && desc.dwMipMapCount > 1) {
        desc.dwFlags |= DDSD_MIPMAPCOUNT;
        desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    // A cube map is always asked for with all six faces: creating one with
    // fewer has brought some Windows machines down. The file's own faces are
    // filled; the others stay as DirectDraw made them. Face bits without
    // DDSCAPS2_CUBEMAP make DirectDraw refuse the caps, and the file is the
    // 2D texture it describes.
    if (desc.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP)
        desc.ddsCaps.dwCaps2 |= DDSCAPS2_CUBEMAP_ALLFACES;
    else
        desc.ddsCaps.dwCaps2 &= ~DDSCAPS2_CUBEMAP_ALLFACES;
}

// The chains a header holds, in the file's order: one per face present in a
// cube-map header (a face's dwCaps2 bit), else one 2D chain (0).
int ChainsOf(const DDSURFACEDESC2& desc, DWORD (&faces)[kMaxFaces]) {
    if (!(desc.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP)) {
        faces[0] = 0;
        return 1;
    }
    int count = 0;
    for (DWORD face : kCubeFaces)
        if (desc.ddsCaps.dwCaps2 & face) faces[count++] = face;
    return count;
}

class File {
public:
    explicit File(const char* name) : file_(std::fopen(name, "rb")) {}
    ~File() {
        if (file_) std::fclose(file_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    explicit operator bool() const { return file_ != nullptr; }
    size_t Read(void* into, size_t bytes) { return std::fread(into, 1, bytes, file_); }
    // The bytes after the header, -1 when the length cannot be had. Leaves the
    // file at the first level.
    long long DataBytes() {
        if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
        long end = std::ftell(file_);
        if (end < 0 || std::fseek(file_, kDataOffset, SEEK_SET) != 0) return -1;
        return static_cast<long long>(end) - kDataOffset;
    }
    // Moves to `offset` bytes after the header (at most DataBytes()).
    bool SeekData(uint64_t offset) {
        return std::fseek(file_, kDataOffset + static_cast<long>(offset), SEEK_SET) == 0;
    }

private:
    std::FILE* file_;
};

// Fills one locked level from the file: false when the level is not of the
// file's format, its memory is smaller than one row of its blocks or the file
// cannot fill it whole.
//
// A linear size short of the level's blocks but of at least one row of them
// is a row pitch: some drivers keep DDSD_LINEARSIZE on the lock of a
// video-memory level and report there the bytes from one row of blocks to the
// next. Such a level is filled row of blocks by row of blocks; where rows lie
// one after another, in one read, as a level of a linear size is.
bool ReadLevel(File& file, const DDSURFACEDESC2& locked, DWORD fourCC, DWORD block) {
    if (locked.lpSurface == nullptr) return false;
    if (!(locked.ddpfPixelFormat.dwFlags & DDPF_FOURCC) || locked.ddpfPixelFormat.dwFourCC != fourCC) return false;
    const uint64_t rowBytes = RowBytes(locked.dwWidth, block);
    const uint64_t rows = BlockRows(locked.dwHeight);
    const uint64_t bytes = SaturatingMul(rowBytes, rows);
    if (bytes > SIZE_MAX) return false;
    uint64_t pitch = rowBytes;
    if (locked.dwFlags & DDSD_LINEARSIZE) {
        if (locked.dwLinearSize < rowBytes) return false;
        if (locked.dwLinearSize < bytes) pitch = locked.dwLinearSize;
    }
    if (pitch == rowBytes) return file.Read(locked.lpSurface, static_cast<size_t>(bytes)) == bytes;
    auto* row = static_cast<uint8_t*>(locked.lpSurface);
    for (uint64_t r = 0; r < rows; ++r, row += pitch)
        if (file.Read(row, static_cast<size_t>(rowBytes)) != rowBytes) return false;
    return true;
}

// Fills `level` and the levels below it, reached with `caps`, from the file.
// Takes over the reference the caller holds on `level`; every reference it
// takes is given back, and a level is unlocked before that. False when a level
// will not lock or cannot be filled.
bool ReadChain(File& file, IDirectDrawSurface7* level, const DDSCAPS2& caps, DWORD fourCC, DWORD block) {
    for (;;) {
        DDSURFACEDESC2 locked;
        vx::InitSurfaceDesc(locked, 0, 0);
        if (level->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr) < 0) {
            level->Release();
            return false;
        }
        bool filled = ReadLevel(file, locked, fourCC, block);
        level->Unlock(nullptr);
        if (!filled) {
            level->Release();
            return false;
        }
        DDSCAPS2 below = caps;
        IDirectDrawSurface7* next = nullptr;
        HRESULT hr = level->GetAttachedSurface(&below, &next);
        level->Release();
        if (hr < 0 || next == nullptr) return true;  // the chain is complete
        level = next;
    }
}

// The surface of chain `face` of the texture DirectDraw built, with a
// reference of its own: the top surface for a 2D texture and for the face the
// top surface is, any other face by its caps; null when there is none.
IDirectDrawSurface7* ChainSurface(IDirectDrawSurface7* top, DWORD topFace, DWORD face) {
    if (face == topFace) {
        top->AddRef();
        return top;
    }
    DDSCAPS2 caps{0, DDSCAPS2_CUBEMAP | face, 0, 0};
    IDirectDrawSurface7* surface = nullptr;
    return top->GetAttachedSurface(&caps, &surface) < 0 ? nullptr : surface;
}

// A new top-level surface holding the file's texture and its creation
// reference, or null.
IDirectDrawSurface7* ReadDDS(IDirectDraw7* directDraw, const char* fileName) {
    vx::InitSurfaceDesc(ddsHeader, 0, 0);

    File file(fileName);
    if (!file) return nullptr;
    DWORD magic = 0;
    if (file.Read(&magic, sizeof magic) != sizeof magic || magic != kMagic) return nullptr;
    // A header cut short keeps the prepared values in its unread part.
    file.Read(&ddsHeader, sizeof ddsHeader);
    if (ddsHeader.dwSize != sizeof(DDSURFACEDESC2)) return nullptr;

    DDSURFACEDESC2 working = ddsHeader;
    DWORD fourCC = working.ddpfPixelFormat.dwFourCC;
    DWORD block = BlockBytes(fourCC);
    if (block == 0) return nullptr;
    // A volume texture's slices are no chain of levels the reader could fill.
    if ((working.ddsCaps.dwCaps2 & DDSCAPS2_VOLUME) || (working.dwFlags & DDSD_DEPTH)) return nullptr;
    DWORD faces[kMaxFaces];
    int chains = ChainsOf(working, faces);
    if (chains == 0) return nullptr;  // a cube map without a face holds nothing
    DescribeTexture(working);
    // Every chain fits in the file before anything is made: a damaged file
    // cannot make DirectDraw allocate far more than the file could fill.
    long long data = file.DataBytes();
    uint64_t chainBytes = ChainBytes(working, block);
    if (data < 0 || SaturatingMul(chainBytes, chains) > static_cast<unsigned long long>(data)) return nullptr;

    IDirectDrawSurface7* top = nullptr;
    if (directDraw->CreateSurface(&working, &top, nullptr) < 0 || top == nullptr) return nullptr;

    DWORD topFace = 0;
    DDSCAPS2 levelCaps{kLevelCaps, 0, 0, 0};
    if (faces[0] != 0) {
        DDSCAPS2 topCaps{};
        if (top->GetCaps(&topCaps) < 0) {
            top->Release();
            return nullptr;
        }
        topFace = topCaps.dwCaps2 & DDSCAPS2_CUBEMAP_ALLFACES;
        levelCaps.dwCaps2 = DDSCAPS2_MIPMAPSUBLEVEL;
    }
    for (int i = 0; i < chains; ++i) {
        // Each face from its own place in the file, also after a face whose
        // chain DirectDraw made shorter than the header's.
        if (i > 0 && !file.SeekData(chainBytes * i)) {
            top->Release();
            return nullptr;
        }
        IDirectDrawSurface7* chain = ChainSurface(top, topFace, faces[i]);
        if (chain == nullptr || !ReadChain(file, chain, levelCaps, fourCC, block)) {
            top->Release();
            return nullptr;
        }
    }
    return top;
}

}  // namespace

VX_EXPORT int32_t LoadDDS(uint32_t texture, const char* fileName) {
    uint32_t record = vx::TextureFrameRecord(texture, 0);
    if (record == 0) return 1;
    IDirectDraw7* directDraw = state.directDraw;
    if (directDraw == nullptr || fileName == nullptr) return 1;
    vx::RecordedCreation creation;
    IDirectDrawSurface7* loaded = ReadDDS(directDraw, fileName);
    if (loaded == nullptr) return 1;

    uint32_t& surfaceWord = vx::HostWord(record, vx::frame::kSurface);
    auto* replaced = reinterpret_cast<IDirectDrawSurface7*>(surfaceWord);
    surfaceWord = reinterpret_cast<uint32_t>(loaded);
    creation.InstalledAt(surfaceWord);
    // The record's reference on the replaced surface is given back unless
    // offset 16 still names it and so keeps it in use.
    if (replaced != nullptr && vx::HostWord(record, vx::frame::kSecondSurface) != reinterpret_cast<uint32_t>(replaced))
        replaced->Release();
    return 0;
}
