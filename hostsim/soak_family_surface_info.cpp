// Soak families of surface inspection and the geometry helpers: a mip-mapped
// texture of the level read every frame (masks, colour keys, the mip walk,
// each level filled by GetMipmap, the enumeration of every surface into a
// block as large as DirectDraw's list), and the matrix inverse every frame
// beside the test triangle drawn once per level.
#include <cstring>
#include <vector>

#include "blit_support.h"
#include "census.h"
#include "soak.h"

namespace {

using namespace hostsim;
using soak::Context;
using soak::Expect;

constexpr int32_t kLevels = 4;
constexpr DWORD kSize = 64;
constexpr DWORD kTopFill = 0xFF3060A0;
constexpr DWORD kMipFill = 0xFF20C040;
constexpr int kCheckEvery = 100;
constexpr int kRecordWords = 9;         // EnumDD7Surfaces' record
constexpr uint32_t kGuard = 0xA5A5A5A5;  // the words past the last record

uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

class Inspection : public soak::Level {
public:
    explicit Inspection(Context& c) {
        const DDPIXELFORMAT argb = FormatA8R8G8B8();
        texture_.frames.AddFrame(CreateTexture(c.host, kSize, kSize, kLevels, kTopFill, &argb));
        source_.frames.AddFrame(CreateTexture(c.host, 16, 16, 0, kMipFill, &argb));
        levels_ = MipLevels(texture_.frames.surface(0));
        Expect(static_cast<int64_t>(levels_.size()), kLevels, "the texture's levels");
    }

    void Frame(Context& c) override {
        const uint32_t t = texture_.handle();
        Expect(c.Bind(HOST_EXPORT(RedBitMask))(t), 0xFF0000, "RedBitMask");
        Expect(c.Bind(HOST_EXPORT(GrnBitMask))(t), 0xFF00, "GrnBitMask");
        Expect(c.Bind(HOST_EXPORT(BluBitMask))(t), 0xFF, "BluBitMask");
        Expect(static_cast<uint32_t>(c.Bind(HOST_EXPORT(AlphaBitMask))(t)), 0xFF000007u, "AlphaBitMask");

        const uint32_t red = static_cast<uint32_t>(c.frame) & 0xFF, green = 0x40, blue = 0xFF - red;
        Expect(c.Bind(HOST_EXPORT(SetSrcColorKey))(t, red, green, blue), DD_OK, "SetSrcColorKey");
        DDCOLORKEY key{};
        Expect(c.Bind(HOST_EXPORT(GetSrcColorKey))(t, reinterpret_cast<uint32_t*>(&key)), DD_OK, "GetSrcColorKey");
        Expect(key.dwColorSpaceLowValue, (red << 16) | (green << 8) | blue, "GetSrcColorKey's colour");
        Expect(c.Bind(HOST_EXPORT(SetDestColorKey))(t, blue, green, red), DD_OK, "SetDestColorKey");

        const bool check = c.frame % kCheckEvery == 0;
        if (check)
            for (IDirectDrawSurface7* level : levels_) FillRect(level, nullptr, 0);
        Expect(c.Bind(HOST_EXPORT(CountMipMaps))(t), kLevels, "CountMipMaps");
        auto caps = c.Bind(HOST_EXPORT(GetSurfaceCaps));
        auto address = c.Bind(HOST_EXPORT(GetMipMapAddress));
        auto mipmap = c.Bind(HOST_EXPORT(GetMipmap));
        auto width = c.Bind(HOST_EXPORT(GetTexInfo));
        for (int32_t level = 0; level < kLevels; ++level) {
            uint32_t block[5] = {};
            Expect(caps(t, level, block), 0, "GetSurfaceCaps");
            Expect(block[3], kSize >> level, "GetSurfaceCaps' width");
            IDirectDrawSurface7* surface = address(t, level);
            Expect(Address(surface), Address(levels_[level]), "GetMipMapAddress");
            Expect(mipmap(surface, source_.frames.surface(0)), DD_OK, "GetMipmap");
            Expect(width(surface), kSize >> level, "GetTexInfo");
        }
        uint32_t untouched[5] = {1, 2, 3, 4, 5};
        Expect(caps(t, kLevels, untouched), -1, "GetSurfaceCaps past the chain");
        Expect(untouched[0], 1, "GetSurfaceCaps' block past the chain");
        Expect(Address(address(t, kLevels)), 0, "GetMipMapAddress past the chain");
        if (check) {
            for (IDirectDrawSurface7* level : levels_)
                Expect(ReadRaw(level, 0, 0), kMipFill, "a level after GetMipmap");
        }

        // A record for every surface there is, and not one word more.
        const size_t surfaces = CountSurfaces(c.host.directDraw);
        block_.assign((surfaces + 1) * kRecordWords, kGuard);
        Expect(c.Bind(HOST_EXPORT(EnumDD7Surfaces))(block_.data()), static_cast<int64_t>(surfaces),
               "EnumDD7Surfaces");
        for (size_t i = surfaces * kRecordWords; i < block_.size(); ++i)
            Expect(block_[i], kGuard, "the word after EnumDD7Surfaces' last record");
        int found = 0;
        for (size_t i = 0; i < surfaces; ++i) {
            const uint32_t* record = &block_[i * kRecordWords];
            if (record[0] == Address(levels_[0])) found += record[3] == kSize;
            if (record[0] == Address(c.host.renderTarget)) found += record[3] == c.host.options.width;
        }
        Expect(found, 2, "EnumDD7Surfaces' records of the texture and the render target");
    }

private:
    HostTexture texture_;
    HostTexture source_;
    std::vector<IDirectDrawSurface7*> levels_;  // held by the chain
    std::vector<uint32_t> block_;
};

// The affine inverse of a scale by 2, 4 and 0.5 with a translation that
// moves with the frame: every element is exact in single precision.
void ExpectInverse(const Context& c) {
    const float f = static_cast<float>(c.frame);
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = 2.0f;
    m._22 = 4.0f;
    m._33 = 0.5f;
    m._41 = f;
    m._42 = -2.0f * f;
    m._43 = 0.5f;
    m._14 = m._24 = m._34 = 7.0f;  // taken as 0, 0, 0, 1 and written back so
    m._44 = 3.0f;
    Expect(c.Bind(HOST_EXPORT(InvertMatrix))(&m), 0, "InvertMatrix");
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2.0f, 0, -0.5f * f, 0.5f * f, -1.0f, 1.0f};
    const float* got = &m._11;
    for (int i = 0; i < 16; ++i)
        if (!(got[i] == expected[i])) Expect(i, -1, "InvertMatrix's elements (the index of the first wrong one)");
}

// CreateVertexBuffer makes and draws its own buffer once per level, as a
// game calls it when a level starts; the inverse and the edge test run every
// frame.
class Geometry : public soak::Level {
public:
    explicit Geometry(Context& c) {
        Expect(c.Bind(HOST_EXPORT(CreateVertexBuffer))(0), D3D_OK, "CreateVertexBuffer");
    }

    void Frame(Context& c) override {
        ExpectInverse(c);
        const float edge[6] = {0, 1, 2, 3, 4, static_cast<float>(c.frame)};
        auto edges = c.Bind(HOST_EXPORT(checkedges));
        Expect(edges(edge, 3, 4, static_cast<float>(c.frame), 0, 1, 2), 1, "checkedges (reversed)");
        Expect(edges(edge, 0, 1, 2, 3, 4, static_cast<float>(c.frame) + 1), 0, "checkedges (another edge)");
    }
};

}  // namespace

SOAK_LEVEL_FAMILY("surface inspection", Inspection);
SOAK_LEVEL_FAMILY("geometry", Geometry);
