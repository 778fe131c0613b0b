// Soak family of DXT conversion and DDS loading. Each level loads textures
// from the committed DDS files (DXT1, DXT3 and DXT5, with and without mip
// levels) and has one damaged file refused, converts 16- and 32-bit host
// textures with and without mip levels (the compression number moving on
// from level to level, so every one of 1 to 5 is used), and takes the census
// of the compressed formats; every frame the census is taken again and the
// runtime draws with the compressed textures bound.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "blit_support.h"
#include "render_target_support.h"
#include "soak.h"

namespace {

using namespace hostsim;
using soak::Context;
using soak::Expect;

constexpr int kCheckEvery = 100;  // frames between read-backs (locks are slow under Wine)
constexpr size_t kDdsData = 128;  // "DDS " and the 124-byte header
constexpr DWORD kConvertSize = 32;
constexpr DWORD kConvertLevels = 6;  // 32×32 down to 1×1

constexpr DWORD FourCC(int n) { return MAKEFOURCC('D', 'X', 'T', '0' + n); }

// The committed fixture, found from this source file's place in the tree (a
// Linux path is on Wine's drive Z:).
std::string FixturePath(const char* name) {
    std::string here = __FILE__;
    std::string path = here.substr(0, here.find_last_of("/\\") + 1) + "../vornex/transfer/fixtures/" + name;
    return path[0] == '/' ? "Z:" + path : path;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw HostError("cannot open " + path);
    uint8_t buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

struct DdsFile {
    const char* name;
    DWORD fourCC;
    DWORD width, height, levels;
};

// Files of both writers, of each format, with and without mip levels.
const DdsFile kFiles[] = {
    {"nv-dxt1-64-mips.dds", FourCC(1), 64, 64, 7},
    {"nv-dxt3-16-nomips.dds", FourCC(3), 16, 16, 1},
    {"im-dxt5-32x16-mips.dds", FourCC(5), 32, 16, 6},
};
// A 4×4 DXT5 file whose header asks for 4294967295 × 4294967295 pixels (2^64
// bytes), which must be refused.
const char kDamagedFile[] = "fuzz-dxt5-size-wraps.dds";

struct Source {
    const char* name;
    DDPIXELFORMAT format;
    DWORD mipCount;  // 0: a plain texture
    DWORD fill;      // raw, in `format`
    uint32_t rgb;    // the fill as 0x00RRGGBB
};

// Solid fills: each compressed block holds the fill's colour, as near as
// 5:6:5 comes to it.
std::vector<Source> Sources() {
    return {{"16-bit", FormatR5G6B5(), 0, 0xF80F, 0xF8007B},
            {"16-bit with mips", FormatR5G6B5(), kConvertLevels, 0x07FF, 0x00FCF8},
            {"32-bit", FormatX8R8G8B8(), 0, 0x8410C8, 0x8410C8},
            {"32-bit with mips", FormatX8R8G8B8(), kConvertLevels, 0x40A030, 0x40A030}};
}

// The first 16 bytes of the top level, with its format and the lock's size.
struct TopBlock {
    DDSURFACEDESC2 desc;
    uint8_t bytes[16];
};

TopBlock LockTop(IDirectDrawSurface7* surface, const char* what) {
    TopBlock top{};
    top.desc.dwSize = sizeof top.desc;
    Check(surface->Lock(nullptr, &top.desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), what);
    std::memcpy(top.bytes, top.desc.lpSurface, sizeof top.bytes);
    Check(surface->Unlock(nullptr), "Unlock");
    return top;
}

// A 5:6:5 colour as 0x00RRGGBB, its channels widened by repeating their top bits.
uint32_t Widen565(uint16_t c) {
    uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Each channel within what 5:6:5 loses.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 8) return false;
    return true;
}

int CountLevels(IDirectDrawSurface7* top) { return static_cast<int>(MipLevels(top).size()); }

// LoadDDS, ConvertToDXTC, EnumDXTC and SupportsDXT1/3/5 at the level's
// start; the census every frame, the compressed textures bound to the
// device's stages while the runtime draws, and their first blocks read back
// every 100th frame.
class Dxt : public soak::Level {
public:
    explicit Dxt(Context& c) : census_(ExpectCensus(c)), sources_(Sources()) {
        HostDevice& h = c.host;
        auto load = c.Bind(HOST_EXPORT(LoadDDS));
        for (const DdsFile& f : kFiles) {
            loaded_.push_back(std::make_unique<HostTexture>());
            HostTexture& t = *loaded_.back();
            t.frames.AddFrame(h.CreateSurface(DDSCAPS_TEXTURE, 64, 64, h.Color(255, 0, 255)));
            IDirectDrawSurface7* before = t.frames.surface(0);
            std::string path = FixturePath(f.name);
            files_.push_back(ReadFile(path));
            if (files_.back().size() < kDdsData + 16) throw HostError(std::string("short fixture ") + f.name);
            Expect(load(t.handle(), path.c_str()), 0, "LoadDDS");
            IDirectDrawSurface7* now = t.frames.surface(0);
            Expect(now != before, 1, "LoadDDS's new surface in the record");
            DDSURFACEDESC2 desc = DescriptionOf(now);
            Expect(desc.ddpfPixelFormat.dwFourCC, f.fourCC, "LoadDDS's format");
            Expect(desc.dwWidth, f.width, "LoadDDS's width");
            Expect(desc.dwHeight, f.height, "LoadDDS's height");
            Expect(CountLevels(now), f.levels, "LoadDDS's levels");
        }

        // A damaged file: refused, the texture as it was, no surface made.
        damaged_.frames.AddFrame(h.CreateSurface(DDSCAPS_TEXTURE, 16, 16, h.Color(0, 255, 0)));
        IDirectDrawSurface7* kept = damaged_.frames.surface(0);
        const ULONG directDrawRefs = RefCount(h.directDraw);  // every surface holds one
        Expect(load(damaged_.handle(), FixturePath(kDamagedFile).c_str()), 1, "LoadDDS of a damaged file");
        Expect(damaged_.frames.surface(0) == kept, 1, "the damaged file's texture kept");
        Expect(RefCount(h.directDraw), directDrawRefs, "surfaces after the damaged file");

        auto convert = c.Bind(HOST_EXPORT(ConvertToDXTC));
        for (size_t i = 0; i < sources_.size(); ++i) {
            const Source& s = sources_[i];
            converted_.push_back(std::make_unique<HostTexture>());
            HostTexture& t = *converted_.back();
            t.frames.AddFrame(CreateTexture(h, kConvertSize, kConvertSize, s.mipCount, s.fill, &s.format));
            const int n = Compression(c, i);
            // The record held the only reference to the source.
            Expect(convert(t.handle(), n), 0, "ConvertToDXTC");
            IDirectDrawSurface7* copy = t.frames.surface(0);
            Expect(Word(*t.frames.record(0), FrameOffset::kSecondSurface), reinterpret_cast<uint32_t>(copy),
                   "ConvertToDXTC's copy at offset 16");
            Expect(DescriptionOf(copy).ddpfPixelFormat.dwFourCC, FourCC(n), "ConvertToDXTC's format");
            Expect(CountLevels(copy), s.mipCount ? s.mipCount : 1, "ConvertToDXTC's levels");
            Expect(convert(t.handle(), n % 5 + 1), 1, "ConvertToDXTC of a compressed texture");
            Expect(t.frames.surface(0) == copy, 1, "the compressed texture kept");
        }
        ReadBack(c);
    }

    void Frame(Context& c) override {
        Expect(c.Bind(HOST_EXPORT(EnumDXTC))(), census_, "EnumDXTC");
        Expect(c.Bind(HOST_EXPORT(SupportsDXT1))(), census_ & 1, "SupportsDXT1");
        Expect(c.Bind(HOST_EXPORT(SupportsDXT3))(), census_ >> 2 & 1, "SupportsDXT3");
        Expect(c.Bind(HOST_EXPORT(SupportsDXT5))(), census_ >> 4 & 1, "SupportsDXT5");
        if (c.frame % kCheckEvery == 0) ReadBack(c);
        // The runtime draws its frame with the level's textures bound.
        IDirect3DDevice7* d = c.host.device;
        Check(d->SetTexture(0, loaded_[c.frame % loaded_.size()]->frames.surface(0)), "SetTexture(loaded)");
        Check(d->SetTexture(1, converted_[c.frame % converted_.size()]->frames.surface(0)), "SetTexture(converted)");
    }

    void End(Context& c) override {
        Check(c.host.device->SetTexture(0, nullptr), "SetTexture(0, none)");
        Check(c.host.device->SetTexture(1, nullptr), "SetTexture(1, none)");
    }

private:
    // The compression of the i-th source in cycle c: each cycle moves on by
    // one, so each source goes through 1 to 5 in turn.
    static int Compression(const Context& c, size_t i) { return static_cast<int>((c.cycle - 1 + i) % 5) + 1; }

    // The census against the device's own enumeration.
    static int32_t ExpectCensus(Context& c) {
        struct Found {
            static HRESULT WINAPI Collect(DDPIXELFORMAT* format, void* context) {
                for (int n = 1; n <= 5; ++n)
                    if ((format->dwFlags & DDPF_FOURCC) && format->dwFourCC == FourCC(n))
                        *static_cast<int32_t*>(context) |= 1 << (n - 1);
                return D3DENUMRET_OK;
            }
        };
        int32_t expected = 0;
        Check(c.host.device->EnumTextureFormats(&Found::Collect, &expected), "EnumTextureFormats");
        Expect(c.Bind(HOST_EXPORT(EnumDXTC))(), expected, "EnumDXTC against the device's formats");
        return expected;
    }

    // Each loaded top level's first block is the file's; each converted top
    // level is in its format, and its first block's colour is the fill.
    void ReadBack(const Context& c) const {
        for (size_t i = 0; i < loaded_.size(); ++i) {
            TopBlock top = LockTop(loaded_[i]->frames.surface(0), "Lock(loaded texture)");
            const size_t block = kFiles[i].fourCC == FourCC(1) ? 8 : 16;
            Expect(top.desc.ddpfPixelFormat.dwFourCC, kFiles[i].fourCC, "the loaded texture's format");
            Expect(std::memcmp(top.bytes, files_[i].data() + kDdsData, block), 0,
                   "the loaded texture's first block against the file");
        }
        for (size_t i = 0; i < converted_.size(); ++i) {
            TopBlock top = LockTop(converted_[i]->frames.surface(0), "Lock(converted texture)");
            const int n = Compression(c, i);
            Expect(top.desc.ddpfPixelFormat.dwFourCC, FourCC(n), "the converted texture's format");
            // DXT1 blocks start with their colours; the others with 8 bytes of alpha first.
            const uint8_t* colours = top.bytes + (n == 1 ? 0 : 8);
            uint16_t colour0 = static_cast<uint16_t>(colours[0] | colours[1] << 8);
            Expect(Near(Widen565(colour0), sources_[i].rgb), 1, "the converted texture's first colour");
        }
    }

    int32_t census_;
    std::vector<Source> sources_;
    std::vector<std::unique_ptr<HostTexture>> loaded_;
    std::vector<std::vector<uint8_t>> files_;
    HostTexture damaged_;
    std::vector<std::unique_ptr<HostTexture>> converted_;
};

}  // namespace

SOAK_LEVEL_FAMILY("DXT conversion and DDS loading", Dxt);
