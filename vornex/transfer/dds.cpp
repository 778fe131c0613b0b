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

// The caps that step from one level of the loaded chain to the next.
constexpr DWORD kLevelCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;

// The last header read, kept until the next load.
DDSURFACEDESC2 ddsHeader;

// Bytes per 4×4 block of a FourCC the reader loads, 0 for any other.
DWORD BlockBytes(DWORD fourCC) {
    if (fourCC == MakeFourCC('D', 'X', 'T', '1')) return 8;
    if (fourCC == MakeFourCC('D', 'X', 'T', '3') || fourCC == MakeFourCC('D', 'X', 'T', '5')) return 16;
    return 0;
}

// A level's bytes: whole blocks covering width × height. In 64 bits, so that
// no width or height a header or a lock can hold wraps around.
uint64_t LevelBytes(DWORD width, DWORD height, DWORD block) {
    return ((uint64_t{width} + 3) / 4) * ((uint64_t{height} + 3) / 4) * block;
}

// The level data a header makes DirectDraw create: the top level, and for a
// mip-mapped complex texture the levels of its chain (the full chain without
// DDSD_MIPMAPCOUNT; DirectDraw adds 1×1 levels for a count beyond it).
uint64_t ChainBytes(const DDSURFACEDESC2& desc, DWORD block) {
    DWORD width = desc.dwWidth, height = desc.dwHeight;
    uint64_t bytes = LevelBytes(width, height, block);
    if ((desc.ddsCaps.dwCaps & (DDSCAPS_MIPMAP | DDSCAPS_COMPLEX)) != (DDSCAPS_MIPMAP | DDSCAPS_COMPLEX)) return bytes;
    bool counted = (desc.dwFlags & DDSD_MIPMAPCOUNT) != 0;
    uint64_t levels = 1;
    while ((width > 1 || height > 1) && (!counted || levels < desc.dwMipMapCount)) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        bytes += LevelBytes(width, height, block);
        ++levels;
    }
    if (counted && desc.dwMipMapCount > levels) bytes += (desc.dwMipMapCount - levels) * uint64_t{block};
    return bytes;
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

private:
    std::FILE* file_;
};

// Fills one locked level from the file: false when the level is not of the
// file's format, its memory is smaller than its blocks or the file cannot
// fill it whole.
bool ReadLevel(File& file, const DDSURFACEDESC2& locked, DWORD fourCC, DWORD block) {
    uint64_t bytes = LevelBytes(locked.dwWidth, locked.dwHeight, block);
    if (locked.lpSurface == nullptr) return false;
    if (!(locked.ddpfPixelFormat.dwFlags & DDPF_FOURCC) || locked.ddpfPixelFormat.dwFourCC != fourCC) return false;
    if ((locked.dwFlags & DDSD_LINEARSIZE) && bytes > locked.dwLinearSize) return false;
    if (bytes > SIZE_MAX) return false;
    return file.Read(locked.lpSurface, static_cast<size_t>(bytes)) == bytes;
}

// A new top-level surface holding the file's texture and its creation
// reference, or null.
IDirectDrawSurface7* ReadDDS(IDirectDraw7* directDraw, const char* fileName) {
    DDSURFACEDESC2 working;
    vx::InitSurfaceDesc(working, 0, 0);
    vx::InitSurfaceDesc(ddsHeader, 0, 0);

    File file(fileName);
    if (!file) return nullptr;
    DWORD magic = 0;
    if (file.Read(&magic, sizeof magic) != sizeof magic || magic != kMagic) return nullptr;
    // A header cut short keeps the prepared values in its unread part.
    file.Read(&ddsHeader, sizeof ddsHeader);
    if (ddsHeader.dwSize != sizeof(DDSURFACEDESC2)) return nullptr;

    working = ddsHeader;
    // With DDSD_LPSURFACE DirectDraw would put the surface at the address the
    // file names.
    working.dwFlags &= ~DDSD_LPSURFACE;
    working.lpSurface = nullptr;
    // Without DDSD_PIXELFORMAT DirectDraw would make the display's format, and
    // without DDPF_FOURCC an RGB one: more memory than the blocks fill.
    DWORD fourCC = working.ddpfPixelFormat.dwFourCC;
    DWORD block = BlockBytes(fourCC);
    if (block == 0 || !(working.dwFlags & DDSD_PIXELFORMAT) || !(working.ddpfPixelFormat.dwFlags & DDPF_FOURCC))
        return nullptr;
    // Only a texture's levels are reached with the level caps: of any other
    // surface the reader would fill the top and leave the rest of its chain.
    if (!(working.ddsCaps.dwCaps & DDSCAPS_TEXTURE)) return nullptr;
    long long data = file.DataBytes();
    if (data < 0 || ChainBytes(working, block) > static_cast<unsigned long long>(data)) return nullptr;

    IDirectDrawSurface7* top = nullptr;
    if (directDraw->CreateSurface(&working, &top, nullptr) < 0 || top == nullptr) return nullptr;

    // The current level always holds a reference of its own.
    IDirectDrawSurface7* level = top;
    level->AddRef();
    for (;;) {
        if (level->Lock(nullptr, &working, DDLOCK_WAIT, nullptr) < 0) {
            level->Release();
            top->Release();
            return nullptr;
        }
        bool filled = ReadLevel(file, working, fourCC, block);
        level->Unlock(nullptr);
        if (!filled) {
            level->Release();
            top->Release();
            return nullptr;
        }
        DDSCAPS2 caps{};
        caps.dwCaps = kLevelCaps;
        IDirectDrawSurface7* next = nullptr;
        HRESULT hr = level->GetAttachedSurface(&caps, &next);
        level->Release();
        if (hr < 0 || next == nullptr) return top;  // the chain is complete
        level = next;
    }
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
