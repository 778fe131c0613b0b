// The DirectX 7 double itself: the behaviour the library's tests rely on.
#include "testing/dx7_double.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/library_state.h"

namespace vx::testing {
namespace {

using namespace dx;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Words = std::vector<uint32_t>;

// Works only for a table made of nothing but function pointers, since every pointer-sized piece of
// the struct counts as one slot. The slot numbers used in this file count from 0 in the same way.
template <class Vtbl>
size_t SlotCount() {
    return sizeof(Vtbl) / sizeof(void*);
}

// The sizes catch a name that is missing or added, but two swapped names would pass them. The spot
// checks below pin the order at known positions.
TEST(Dx7DoubleNames, OneNamePerSlot) {
    EXPECT_EQ(MethodNames(Interface::kDirect3DDevice7).size(), SlotCount<IDirect3DDevice7Vtbl>());
    EXPECT_EQ(MethodNames(Interface::kDirectDraw7).size(), SlotCount<IDirectDraw7Vtbl>());
    EXPECT_EQ(MethodNames(Interface::kDirect3D7).size(), SlotCount<IDirect3D7Vtbl>());
    EXPECT_EQ(MethodNames(Interface::kDirectDrawSurface7).size(), SlotCount<IDirectDrawSurface7Vtbl>());
    EXPECT_EQ(MethodNames(Interface::kDirect3DVertexBuffer7).size(), SlotCount<IDirect3DVertexBuffer7Vtbl>());
    // Spot checks against the slots vornex patches.
    EXPECT_STREQ(MethodNames(Interface::kDirect3DDevice7)[20], "SetRenderState");
    EXPECT_STREQ(MethodNames(Interface::kDirect3DDevice7)[37], "SetTextureStageState");
    EXPECT_STREQ(MethodNames(Interface::kDirectDraw7)[6], "CreateSurface");
    EXPECT_STREQ(MethodNames(Interface::kDirectDrawSurface7)[25], "Lock");
}

TEST(Dx7DoubleDeathTest, UnimplementedSlotNamesInterfaceAndSlot) {
    // The threadsafe style runs the test binary again for each death check, so the child process
    // builds its own Dx7Double before it reaches the statement that dies.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Dx7Double dx;
    IDirect3DDevice7* device = dx.device->iface();
    // The expected text is a regular expression, so the parentheses around the method name are
    // escaped. The null argument does not matter, as the call must end the process with this
    // message.
    EXPECT_DEATH(device->lpVtbl->SetViewport(device, nullptr), "IDirect3DDevice7 slot 13 \\(SetViewport\\)");
    IDirectDrawSurface7* surface = dx.renderTarget->iface();
    EXPECT_DEATH(surface->lpVtbl->Flip(surface, nullptr, 0), "IDirectDrawSurface7 slot 11 \\(Flip\\)");
    IDirectDraw7* dd = dx.directDraw->iface();
    EXPECT_DEATH(dd->lpVtbl->QueryInterface(dd, nullptr, nullptr), "IDirectDraw7 slot 0 \\(QueryInterface\\)");
}

class Dx7DoubleTest : public ::testing::Test {
protected:
    // Runs while dx is still alive, because members are destroyed after TearDown. Each leak
    // becomes its own non-fatal failure, so one run reports them all. A test in this fixture
    // therefore has to release whatever it took through an interface.
    void TearDown() override {
        for (const std::string& leak : dx.Leaks()) ADD_FAILURE() << leak;
    }
    Dx7Double dx;
};

TEST_F(Dx7DoubleTest, StatesRoundTripAndCallsAreLogged) {
    IDirect3DDevice7* device = dx.device->iface();
    DWORD value = 0;
    // The state slot is a DWORD, so the float goes in through Word and must come back as the same
    // 32 bits.
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGSTART, Word(0.25f)), D3D_OK);
    EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_FOGSTART, &value), D3D_OK);
    EXPECT_EQ(value, Word(0.25f));
    EXPECT_EQ(device->SetTextureStageState(7, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    EXPECT_EQ(device->GetTextureStageState(7, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, D3DTOP_MODULATE);
    // Stage 6 was not written, so a 0 here shows that the value set for stage 7 did not spill into
    // its neighbour.
    EXPECT_EQ(device->GetTextureStageState(6, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, 0u);

    // The logged words leave out the object pointer and keep the remaining arguments in order.
    // Passing an object as the second argument narrows the query to calls made on it.
    EXPECT_THAT(dx.log.ArgsOf("SetRenderState"), ElementsAre(Words{D3DRENDERSTATE_FOGSTART, Word(0.25f)}));
    EXPECT_THAT(dx.log.ArgsOf("SetTextureStageState", device), ElementsAre(Words{7, D3DTSS_COLOROP, 4}));
    // Reads are logged as well as writes, in call order, so the two reads of different stages
    // appear as two entries.
    EXPECT_THAT(dx.log.Methods(device), ElementsAre("SetRenderState", "GetRenderState", "SetTextureStageState",
                                                    "GetTextureStageState", "GetTextureStageState"));
}

TEST_F(Dx7DoubleTest, TransformsStartAsIdentityAndMultiplyInDocumentedOrder) {
    IDirect3DDevice7* device = dx.device->iface();
    D3DMATRIX scale = Identity();
    scale._11 = 2;
    D3DMATRIX translate = Identity();
    translate._41 = 5;
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &translate), D3D_OK);
    ASSERT_EQ(device->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &scale), D3D_OK);
    D3DMATRIX out{};
    ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_WORLD, &out), D3D_OK);
    // scale × translate: the translation is not scaled.
    EXPECT_EQ(out._11, 2.0f);
    // The opposite order, translate × scale, would give 5 × 2 = 10 here, while _11 would be 2
    // either way. This element is the one that tells the two orders apart.
    EXPECT_EQ(out._41, 5.0f);
    // The view transform was not set in this test, so it must still hold its starting value,
    // untouched by the work on the world transform.
    ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_VIEW, &out), D3D_OK);
    D3DMATRIX identity = Identity();
    EXPECT_EQ(std::memcmp(&out, &identity, sizeof out), 0);
}

TEST_F(Dx7DoubleTest, InjectedFailuresOnceAndAlways) {
    IDirect3DDevice7* device = dx.device->iface();
    D3DDEVICEDESC7 caps{};
    // Fail arms a single call: the first GetCaps returns E_FAIL and uses it up, and the second one
    // succeeds and fills the structure.
    dx.device->Fail("GetCaps", E_FAIL);
    EXPECT_EQ(device->GetCaps(&caps), E_FAIL);
    EXPECT_EQ(caps.dwStencilCaps, 0u);  // a failed call does nothing
    EXPECT_EQ(device->GetCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.dwStencilCaps, 0xFFu);

    // FailAlways stays armed, so all three calls fail. The state keeps its 0, yet the log counts
    // 3, because a call is recorded even when its result is injected.
    dx.device->FailAlways("SetRenderState", DDERR_INVALIDPARAMS);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dx.device->RenderState(D3DRENDERSTATE_ZENABLE), 0u);
    EXPECT_EQ(dx.log.Count("SetRenderState"), 3);

    // Other objects are not affected.
    DeviceDouble* other = dx.NewDevice(*dx.renderTarget);
    EXPECT_EQ(other->iface()->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), D3D_OK);
}

TEST_F(Dx7DoubleTest, RenderTargetReferencesAndDepthBuffer) {
    IDirect3DDevice7* device = dx.device->iface();
    // Counts are compared with this starting value, not with a fixed number, because the device
    // already holds references of its own on the target.
    const uint32_t before = dx.renderTarget->refs();
    IDirectDrawSurface7* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(&target), D3D_OK);
    EXPECT_EQ(target, dx.renderTarget->iface());
    EXPECT_EQ(dx.renderTarget->refs(), before + 1);

    DDSCAPS2 zcaps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* depth = nullptr;
    ASSERT_EQ(target->GetAttachedSurface(&zcaps, &depth), DD_OK);
    EXPECT_EQ(depth, dx.depthBuffer->iface());
    EXPECT_EQ(depth->Release(), 2u);  // the test's and the attachment's
    // GetRenderTarget added one reference and asking for the attachment added none to the target,
    // so a single Release leads back to the starting count.
    EXPECT_EQ(target->Release(), before);
}

TEST_F(Dx7DoubleTest, SetRenderTargetMovesTheDevicesReference) {
    constexpr HRESULT kInvalidCaps = static_cast<HRESULT>(0x88760064u);
    IDirect3DDevice7* device = dx.device->iface();
    SurfaceDouble* plain = dx.NewTexture(64, 64, format::X8R8G8B8());
    // This texture is made without DDSCAPS_3DDEVICE, and a surface lacking that capability is
    // refused as a render target. The texture below has the same size but carries the flag, and it
    // is accepted.
    EXPECT_EQ(device->SetRenderTarget(plain->iface(), 0), kInvalidCaps);
    EXPECT_EQ(device->SetRenderTarget(nullptr, 0), DDERR_INVALIDPARAMS) << "where Wine's device crashes";

    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE);
    desc.dwWidth = desc.dwHeight = 64;
    SurfaceDouble* texture = dx.NewSurface(desc);
    // Taken after the two refused calls, so the check further down measures only what the
    // successful switch does.
    const uint32_t old = dx.renderTarget->refs();
    ASSERT_EQ(device->SetRenderTarget(texture->iface(), 0), D3D_OK);
    // One reference belongs to the test and one to the device. The switch moves the device's
    // reference: the new target gains one and the old target loses one.
    EXPECT_EQ(texture->refs(), 2u);
    EXPECT_EQ(dx.renderTarget->refs(), old - 1);
    // Switching back makes the device drop the texture, which returns to 1. It also restores the
    // counts that the leak check in TearDown compares.
    ASSERT_EQ(device->SetRenderTarget(dx.renderTarget->iface(), 0), D3D_OK);
    EXPECT_EQ(texture->refs(), 1u);
}

TEST_F(Dx7DoubleTest, PatchingASlotOfTheTableReachesThePatch) {
    // The replacement is a plain function with no context argument, so it can only report through
    // a static variable.
    static int patched = 0;
    struct Patch {
        static HRESULT VX_STDCALL SetRenderState(IDirect3DDevice7*, DWORD, DWORD) {
            ++patched;
            return E_NOTIMPL;
        }
    };
    IDirect3DDevice7* device = dx.device->iface();
    // The interface points straight at the device's own table, which is why writing to a slot
    // changes calls made through pointers obtained earlier.
    EXPECT_EQ(device->lpVtbl, &dx.device->table());
    dx.device->table().SetRenderState = &Patch::SetRenderState;
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), E_NOTIMPL);
    EXPECT_EQ(patched, 1);
    // The patch does not forward the call, so the double's method never runs and nothing reaches
    // the log.
    EXPECT_EQ(dx.log.Count("SetRenderState"), 0);
    // Other devices keep their own tables.
    DeviceDouble* other = dx.NewDevice(*dx.renderTarget);
    // OwnTable gives the double's unpatched methods. A table shared between devices would show the
    // patch here.
    EXPECT_EQ(other->table().SetRenderState, DeviceDouble::OwnTable().SetRenderState);
}

TEST_F(Dx7DoubleTest, CreateSurfaceBuildsAFullMipChainThatGetAttachedSurfaceWalks) {
    struct Case {
        const char* name;
        DWORD width, height, flags, count;
        std::vector<std::pair<DWORD, DWORD>> sizes;
    };
    // Each side is halved per level and stops at 1, so 8×4 goes on to 4×2, 2×1 and 1×1. Without
    // DDSD_MIPMAPCOUNT the count field is ignored and the full chain is built. With it the count
    // is taken literally: three levels of a 2×2 surface repeat the 1×1 level.
    const Case cases[] = {
        {"full chain", 8, 4, 0, 0, {{8, 4}, {4, 2}, {2, 1}, {1, 1}}},
        {"two levels", 8, 8, DDSD_MIPMAPCOUNT, 2, {{8, 8}, {4, 4}}},
        {"longer than the full chain", 2, 2, DDSD_MIPMAPCOUNT, 3, {{2, 2}, {1, 1}, {1, 1}}},
    };
    // Every documented way of asking for the next level.
    const DDSCAPS2 walks[] = {
        {DDSCAPS_MIPMAP, 0, 0, 0}, {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0}, {0, DDSCAPS2_MIPMAPSUBLEVEL, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DDSURFACEDESC2 desc;
        InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | c.flags,
                        DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
        desc.dwWidth = c.width;
        desc.dwHeight = c.height;
        desc.dwMipMapCount = c.count;
        desc.ddpfPixelFormat = format::R5G6B5();
        IDirectDrawSurface7* top = nullptr;
        ASSERT_EQ(dx.directDraw->iface()->CreateSurface(&desc, &top, nullptr), DD_OK);
        for (const DDSCAPS2& walk : walks) {
            IDirectDrawSurface7* level = top;
            // The loop releases every level it leaves, the top one included. This extra reference
            // pays for that, so the caller's own reference survives all the walks.
            level->AddRef();
            for (size_t i = 0; i < c.sizes.size(); ++i) {
                DDSURFACEDESC2 got;
                InitSurfaceDesc(got, 0, 0);
                ASSERT_EQ(level->GetSurfaceDesc(&got), DD_OK);
                EXPECT_EQ(got.dwWidth, c.sizes[i].first) << "level " << i;
                EXPECT_EQ(got.dwHeight, c.sizes[i].second) << "level " << i;
                // A level counts itself and those beneath it: in the four-level chain the top
                // reports 4 and the last level 1.
                EXPECT_EQ(got.dwMipMapCount, c.sizes.size() - i) << "levels from here down";
                // Two bytes per pixel, rounded up to a multiple of 4. A width of 1 gives (2 + 3) &
                // ~3 = 4, and a width of 4 gives 8.
                EXPECT_EQ(got.lPitch, static_cast<LONG>((c.sizes[i].first * 2 + 3) & ~3u));
                EXPECT_EQ((got.ddsCaps.dwCaps2 & DDSCAPS2_MIPMAPSUBLEVEL) != 0, i > 0);
                // Copied for each step because the method takes a pointer to non-const caps, and
                // the walk must ask the same question at every level.
                DDSCAPS2 next = walk;
                IDirectDrawSurface7* below = nullptr;
                HRESULT hr = level->GetAttachedSurface(&next, &below);
                // The last level has nothing below it, so it must answer DDERR_NOTFOUND and leave
                // the pointer null. That null becomes `level`, which is what the check after the
                // loop looks at.
                EXPECT_EQ(hr, i + 1 < c.sizes.size() ? DD_OK : DDERR_NOTFOUND);
                // Safe to give back before moving on, because the level below carries the
                // reference that GetAttachedSurface just added.
                level->Release();
                level = below;
                if (hr != DD_OK) break;
            }
            EXPECT_EQ(level, nullptr);
        }
        // The caller's one reference holds the whole chain.
        EXPECT_EQ(top->Release(), 0u);
    }
    // The doubles stay listed after their last Release, so they can still be asked. Those expected
    // to end with no reference, the chains created above among them, must all be dead, sub-levels
    // included.
    for (const auto& o : dx.objects()) {
        if (o->iface() == Interface::kDirectDrawSurface7 && o->expectedRefs() == 0) {
            EXPECT_TRUE(o->dead());
        }
    }
}

TEST_F(Dx7DoubleTest, CreateSurfaceRefusesWhatDirectDrawRefuses) {
    struct Case {
        const char* name;
        void (*change)(DDSURFACEDESC2&);
        HRESULT result;
    };
    // Each case spoils one aspect of a description that is otherwise valid, a 16×16 X8R8G8B8
    // texture, so the result can be put down to that change.
    const Case cases[] = {
        {"wrong dwSize", [](DDSURFACEDESC2& d) { d.dwSize = 108; }, DDERR_INVALIDPARAMS},
        {"no caps flag", [](DDSURFACEDESC2& d) { d.dwFlags &= ~DDSD_CAPS; }, DDERR_INVALIDPARAMS},
        {"no width", [](DDSURFACEDESC2& d) { d.dwFlags &= ~DDSD_WIDTH; }, DDERR_INVALIDPARAMS},
        {"zero height", [](DDSURFACEDESC2& d) { d.dwHeight = 0; }, DDERR_INVALIDPARAMS},
        {"mip count 0",
         [](DDSURFACEDESC2& d) {
             d.dwFlags |= DDSD_MIPMAPCOUNT;
             // The chain capabilities are added so that the zero count is the only thing wrong
             // with the request.
             d.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
         },
         DDERR_INVALIDPARAMS},
        {"depth buffer without format",
         [](DDSURFACEDESC2& d) {
             // A colour surface without a format takes the display's, as the next test shows. A
             // depth buffer has no such default and fails with a code of its own.
             d.dwFlags &= ~DDSD_PIXELFORMAT;
             d.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
         },
         static_cast<HRESULT>(0x88760091u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DDSURFACEDESC2 desc;
        InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_TEXTURE);
        desc.dwWidth = desc.dwHeight = 16;
        desc.ddpfPixelFormat = format::X8R8G8B8();
        c.change(desc);
        IDirectDrawSurface7* out = nullptr;
        EXPECT_EQ(dx.directDraw->iface()->CreateSurface(&desc, &out, nullptr), c.result);
        // A refused request hands out nothing, so a caller has nothing to release.
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(Dx7DoubleTest, SurfacesKeepFormatCapsAndTheDisplayFormatByDefault) {
    DDSURFACEDESC2 desc;
    // No pixel format is given, so the surface must take that of the display: 32 bits with red in
    // 0xFF0000.
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    desc.dwWidth = 3;
    desc.dwHeight = 2;
    IDirectDrawSurface7* s = nullptr;
    ASSERT_EQ(dx.directDraw->iface()->CreateSurface(&desc, &s, nullptr), DD_OK);
    DDPIXELFORMAT pf{};
    ASSERT_EQ(s->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwRGBBitCount, 32u);
    EXPECT_EQ(pf.dwRBitMask, 0xFF0000u);
    DDSCAPS2 caps{};
    ASSERT_EQ(s->GetCaps(&caps), DD_OK);
    EXPECT_EQ(caps.dwCaps, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY) << "no memory type added when one is given";

    // A DXT level reports its linear size.
    SurfaceDouble* dxt = dx.NewTexture(8, 4, format::Dxt(1));
    InitSurfaceDesc(desc, 0, 0);
    ASSERT_EQ(dxt->iface()->GetSurfaceDesc(&desc), DD_OK);
    // The pitch and the linear size share one field in the description, so exactly one of the two
    // flags must be set to say which it holds.
    EXPECT_EQ(desc.dwFlags & (DDSD_LINEARSIZE | DDSD_PITCH), DDSD_LINEARSIZE);
    // An 8×4 level is two blocks wide and one block high, and a DXT1 block takes 8 bytes, which
    // makes 16.
    EXPECT_EQ(desc.dwLinearSize, 2u * 1u * 8u);
    // No memory type was asked for here, so local video memory is filled in, unlike the system
    // memory surface above.
    EXPECT_EQ(desc.ddsCaps.dwCaps, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
    EXPECT_EQ(s->Release(), 0u);
}

TEST_F(Dx7DoubleTest, LockHandsOutTheSurfaceMemoryOnceUntilUnlock) {
    SurfaceDouble* texture = dx.NewTexture(4, 4, format::R5G6B5());
    IDirectDrawSurface7* s = texture->iface();
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, 0, 0);
    // Left 1 and top 2 in a 4-pixel row of 2-byte pixels: the pitch is 8, so the pointer must lie
    // 2 × 8 + 1 × 2 = 18 bytes into the memory.
    RECT rect{1, 2, 3, 4};
    ASSERT_EQ(s->Lock(&rect, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(desc.lPitch, 8);
    EXPECT_EQ(desc.lpSurface, texture->memory.data() + 2 * 8 + 1 * 2);
    EXPECT_FALSE(desc.dwFlags & DDSD_LPSURFACE) << "as Windows' and Wine's Lock";
    static_cast<uint16_t*>(desc.lpSurface)[0] = 0xF800;
    DDSURFACEDESC2 again;
    InitSurfaceDesc(again, 0, 0);
    // One lock covers the whole surface, so a second one is refused until Unlock, whatever
    // rectangle it names.
    EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(&rect), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), static_cast<HRESULT>(0x88760248u)) << "DDERR_NOTLOCKED";
    // The pixel is stored low byte first, so 0xF800 puts 0x00 at offset 18 and 0xF8 at offset 19.
    // This proves that the write went to the surface and not to a copy.
    EXPECT_EQ(texture->memory[2 * 8 + 1 * 2 + 1], 0xF8) << "the high byte of the pixel at (1, 2)";

    // The right edge of 5 lies beyond the width of 4. Such a rectangle is refused, not clipped.
    RECT outside{0, 0, 5, 4};
    EXPECT_EQ(s->Lock(&outside, &desc, 0, nullptr), DDERR_INVALIDPARAMS);
    desc.dwSize = 0;
    EXPECT_EQ(s->Lock(nullptr, &desc, 0, nullptr), DDERR_INVALIDPARAMS);
    // Neither refused call may leave the surface locked, or the Lock further down would report it
    // as busy.
    EXPECT_FALSE(texture->locked);

    // The documented way, on request: the flag says that lpSurface is filled
    // in.
    texture->lockReportsLpSurface = true;
    // Needed again because dwSize was set to 0 above, and Lock refuses a description of the wrong
    // size.
    InitSurfaceDesc(desc, 0, 0);
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_TRUE(desc.dwFlags & DDSD_LPSURFACE);
    EXPECT_EQ(desc.lpSurface, texture->memory.data());
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
}

TEST_F(Dx7DoubleTest, ColourKeysRoundTripPerKind) {
    IDirectDrawSurface7* s = dx.NewTexture(4, 4, format::R5G6B5())->iface();
    for (DWORD which : {DDCKEY_SRCBLT, DDCKEY_DESTBLT, DDCKEY_SRCOVERLAY, DDCKEY_DESTOVERLAY}) {
        SCOPED_TRACE(which);
        DDCOLORKEY key{};
        EXPECT_EQ(s->GetColorKey(which, &key), static_cast<HRESULT>(0x887600D7u)) << "DDERR_NOCOLORKEY";
        DDCOLORKEY set{0x1234, 0x5678};
        ASSERT_EQ(s->SetColorKey(which, &set), DD_OK);
        ASSERT_EQ(s->GetColorKey(which, &key), DD_OK);
        EXPECT_EQ(key.dwColorSpaceLowValue, 0x1234u);
        // Without DDCKEY_COLORSPACE the high value passed in, 0x5678, is dropped and the low one
        // is used for both ends.
        EXPECT_EQ(key.dwColorSpaceHighValue, 0x1234u) << "a single colour without DDCKEY_COLORSPACE";
        ASSERT_EQ(s->SetColorKey(which | DDCKEY_COLORSPACE, &set), DD_OK);
        ASSERT_EQ(s->GetColorKey(which, &key), DD_OK);
        EXPECT_EQ(key.dwColorSpaceHighValue, 0x5678u);
        // A null key removes the stored one, so reading it fails again as it did at the start.
        ASSERT_EQ(s->SetColorKey(which, nullptr), DD_OK);
        EXPECT_EQ(s->GetColorKey(which, &key), static_cast<HRESULT>(0x887600D7u));
    }
    DDCOLORKEY key{};
    // A call must name exactly one kind. Two together are a bad argument, which is a different
    // answer from a missing key.
    EXPECT_EQ(s->GetColorKey(DDCKEY_SRCBLT | DDCKEY_DESTBLT, &key), DDERR_INVALIDPARAMS);
}

TEST_F(Dx7DoubleTest, AttachmentsHoldAReferenceAndGoWithTheirSurface) {
    SurfaceDouble* target = dx.NewTexture(16, 16, format::X8R8G8B8());
    SurfaceDouble* depth = dx.NewDepthBuffer(16, 16, format::D24S8());
    IDirectDrawSurface7* t = target->iface();
    EXPECT_EQ(t->AddAttachedSurface(depth->iface()), DD_OK);
    EXPECT_EQ(depth->refs(), 2u);
    EXPECT_EQ(t->AddAttachedSurface(depth->iface()), static_cast<HRESULT>(0x8876019Au)) << "already attached";
    // The two refusals must not add references. The Release further down returns 2, the test's and
    // the attachment's, which would be higher if either had.
    EXPECT_EQ(t->AddAttachedSurface(t), static_cast<HRESULT>(0x8876000Au)) << "itself";
    DDSCAPS2 zcaps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* found = nullptr;
    ASSERT_EQ(t->GetAttachedSurface(&zcaps, &found), DD_OK);
    EXPECT_EQ(found, depth->iface());
    EXPECT_EQ(found->Release(), 2u);
    // Releasing the surface gives back what it holds.
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(depth->refs(), 1u);
    EXPECT_TRUE(target->dead());
    // A surface from NewTexture is expected to end with the one reference it was made with. This
    // test released it, so the leak check has to be told to expect 0.
    target->ExpectRefs(0);
}

// What an EnumSurfaces callback was given.
struct Seen {
    std::vector<IDirectDrawSurface7*> surfaces;
    std::vector<DWORD> widths;
    // More than any enumeration here yields, so by default the callback lets the listing run to
    // its end.
    size_t stopAfter = 100;

    static HRESULT VX_STDCALL Callback(IDirectDrawSurface7* s, DDSURFACEDESC2* d, void* context) {
        auto* seen = static_cast<Seen*>(context);
        // The pointer comes with a reference that the callback keeps. Whoever runs the enumeration
        // must release each entry of `surfaces` afterwards.
        seen->surfaces.push_back(s);
        seen->widths.push_back(d->dwWidth);
        // The surface is recorded before the count is compared, so a limit of 1 cancels after
        // exactly one entry.
        return seen->surfaces.size() < seen->stopAfter ? DDENUMRET_OK : DDENUMRET_CANCEL;
    }
};

TEST_F(Dx7DoubleTest, EnumSurfacesListsLiveSurfacesNewestFirstWithAReferenceEach) {
    SurfaceDouble* a = dx.NewTexture(4, 4, format::R5G6B5());
    SurfaceDouble* b = dx.NewTexture(8, 8, format::R5G6B5(), 2);
    Seen seen;
    LPDDENUMSURFACESCALLBACK7 callback = &Seen::Callback;
    ASSERT_EQ(
        dx.directDraw->iface()->EnumSurfaces(DDENUMSURFACES_ALL | DDENUMSURFACES_DOESEXIST, nullptr, &seen, callback),
        DD_OK);
    // b's sub-level, b, a, the depth buffer and the render target.
    EXPECT_THAT(seen.widths, ElementsAre(4, 8, 4, 256, 256));
    EXPECT_EQ(seen.surfaces[1], b->iface());
    EXPECT_EQ(seen.surfaces[2], a->iface());
    // At least one reference must remain after each Release. If the enumeration handed out
    // pointers without adding references, this would take away one that belongs to somebody else.
    for (IDirectDrawSurface7* s : seen.surfaces) EXPECT_GE(s->Release(), 1u);

    // A MATCH enumeration by size, stopped by the callback.
    seen = Seen{};
    seen.stopAfter = 1;
    DDSURFACEDESC2 want;
    // Only the width is flagged, so only the width is compared. Both the depth buffer and the
    // render target are 256 wide, and the newer depth buffer comes first.
    InitSurfaceDesc(want, DDSD_WIDTH, 0);
    want.dwWidth = 256;
    ASSERT_EQ(
        dx.directDraw->iface()->EnumSurfaces(DDENUMSURFACES_MATCH | DDENUMSURFACES_DOESEXIST, &want, &seen, callback),
        DD_OK);
    ASSERT_EQ(seen.surfaces.size(), 1u);
    EXPECT_EQ(seen.surfaces[0], dx.depthBuffer->iface());
    seen.surfaces[0]->Release();
}

TEST_F(Dx7DoubleTest, EnumerationsListWinesFormatsInOrderUntilCancelled) {
    struct Formats {
        static HRESULT VX_STDCALL Collect(DDPIXELFORMAT* f, void* context) {
            static_cast<std::vector<DWORD>*>(context)->push_back(f->dwFlags);
            return D3DENUMRET_OK;
        }
        static HRESULT VX_STDCALL First(DDPIXELFORMAT*, void* context) {
            // Counts its calls through the context. Cancelling at once must leave the count at 1,
            // and the enumeration still reports success.
            ++*static_cast<int*>(context);
            return D3DENUMRET_CANCEL;
        }
    };
    std::vector<DWORD> flags;
    LPD3DENUMPIXELFORMATSCALLBACK collect = &Formats::Collect;
    ASSERT_EQ(dx.direct3D->iface()->EnumZBufferFormats(&IID_IDirect3DHALDevice, collect, &flags), D3D_OK);
    // The order matters as well as the content: the third of the four depth formats is the one
    // with stencil bits.
    EXPECT_THAT(flags, ElementsAre(DDPF_ZBUFFER, DDPF_ZBUFFER, DDPF_ZBUFFER | DDPF_STENCILBUFFER, DDPF_ZBUFFER));
    flags.clear();
    ASSERT_EQ(dx.device->iface()->EnumTextureFormats(collect, &flags), D3D_OK);
    EXPECT_EQ(flags.size(), 14u);
    EXPECT_EQ(flags[6], DDPF_FOURCC);

    int calls = 0;
    ASSERT_EQ(dx.device->iface()->EnumTextureFormats(&Formats::First, &calls), D3D_OK);
    EXPECT_EQ(calls, 1);
}

TEST_F(Dx7DoubleTest, VertexBuffersHaveMemoryForTheirVerticesAndAreLeakChecked) {
    // A position of three floats is 12 bytes and a diffuse colour is 4, so ten vertices of 16
    // bytes need the 160 bytes that Lock reports.
    D3DVERTEXBUFFERDESC desc{sizeof desc, D3DVBCAPS_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE, 10};
    IDirect3DVertexBuffer7* vb = nullptr;
    ASSERT_EQ(dx.direct3D->iface()->CreateVertexBuffer(&desc, &vb, 0), D3D_OK);
    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(vb->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);
    EXPECT_EQ(size, 160u);
    // Asked in the middle of the test on purpose: a buffer that is both locked and unreleased must
    // give two separate complaints. Once it is unlocked and released, the list must be empty
    // again.
    EXPECT_THAT(dx.Leaks(), ::testing::UnorderedElementsAre(::testing::HasSubstr("is still locked"),
                                                            ::testing::HasSubstr("has 1 references, expected 0")));
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_THAT(dx.Leaks(), IsEmpty());
}

TEST_F(Dx7DoubleTest, MisuseOfAnObjectFailsTheTest) {
    SurfaceDouble* texture = dx.NewTexture(4, 4, format::R5G6B5());
    IDirectDrawSurface7* s = texture->iface();
    EXPECT_EQ(s->Release(), 0u);
    // The test gives up its reference on purpose, so TearDown must not report the missing one.
    texture->ExpectRefs(0);
    DDSCAPS2 caps{};
    // The macro passes only if the statement raises one non-fatal failure containing this text,
    // and it keeps that failure from counting against the test. The double outlives its last
    // reference, which is what lets it notice the late call.
    EXPECT_NONFATAL_FAILURE(s->GetCaps(&caps), "called on an object whose last reference was already released");
    EXPECT_NONFATAL_FAILURE(s->Release(), "Release on an object with no reference left");
    // A misspelt name would otherwise inject nothing, and the test relying on it would pass
    // without having tested the failure.
    EXPECT_NONFATAL_FAILURE(dx.device->Fail("GetCapz", E_FAIL), "IDirect3DDevice7 has no method GetCapz");
}

// What no caller asks for in earnest fails the test: a cube map of fewer
// than six faces, which some Windows machines do not survive, and a chain of
// more levels than any texture has.
TEST_F(Dx7DoubleTest, APartialCubeMapOrAChainOfThousandsOfLevelsFailsTheTest) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                    DDSCAPS_TEXTURE | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY);
    // Only two of the six faces are named.
    desc.ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_NEGATIVEX | DDSCAPS2_CUBEMAP_POSITIVEZ;
    desc.dwWidth = desc.dwHeight = 8;
    desc.ddpfPixelFormat = format::X8R8G8B8();
    IDirectDrawSurface7* out = nullptr;
    HRESULT hr = DD_OK;
    // The result is assigned inside the macro, so both the reported failure and the returned code
    // can be checked from one call.
    EXPECT_NONFATAL_FAILURE(hr = dx.directDraw->iface()->CreateSurface(&desc, &out, nullptr),
                            "a cube map of fewer than six faces");
    EXPECT_EQ(hr, static_cast<HRESULT>(0x88760064u)) << "DDERR_INVALIDCAPS";
    EXPECT_EQ(out, nullptr);

    // Turns the same description into a plain mip chain, so the level count is what gets refused
    // next.
    desc.ddsCaps.dwCaps2 = 0;
    desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP;
    desc.dwFlags |= DDSD_MIPMAPCOUNT;
    desc.dwMipMapCount = 0x10000003;
    EXPECT_NONFATAL_FAILURE(hr = dx.directDraw->iface()->CreateSurface(&desc, &out, nullptr),
                            "more than 65536 mip levels");
    EXPECT_EQ(hr, DDERR_INVALIDPARAMS);
    EXPECT_EQ(out, nullptr);
}

// 16-bit pixels of a surface, row by row.
std::vector<uint16_t> Pixels(const SurfaceDouble& s) {
    std::vector<uint16_t> out;
    for (DWORD y = 0; y < s.height(); ++y)
        for (DWORD x = 0; x < s.width(); ++x) {
            uint16_t v;
            // Rows are stepped by the pitch, since it can exceed the width times 2: a 1-pixel row
            // takes 4 bytes. The bytes are copied because the memory is not an array of 16-bit
            // values.
            std::memcpy(&v, &s.memory[y * s.desc.lPitch + x * 2], 2);
            out.push_back(v);
        }
    return out;
}

TEST_F(Dx7DoubleTest, BlitsMovePixelsWithKeysStretchingAndFill) {
    SurfaceDouble* src = dx.NewTexture(2, 2, format::R5G6B5());
    const uint16_t picture[] = {1, 2, 3, 4};
    // Writes rows 1 2 and 3 4, with i / 2 as the row and i % 2 as the column.
    for (int i = 0; i < 4; ++i) std::memcpy(&src->memory[(i / 2) * src->desc.lPitch + (i % 2) * 2], &picture[i], 2);
    // Makes the top right pixel, 2, transparent. The key stays on the source for all cases but
    // takes effect only in those that pass a key flag.
    DDCOLORKEY key{2, 2};
    ASSERT_EQ(src->iface()->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);

    struct Case {
        const char* name;
        std::function<HRESULT(IDirectDrawSurface7* dst, IDirectDrawSurface7* src)> blit;
        HRESULT result;
        std::vector<uint16_t> after;  // the 4×2 destination, starting all 9
    };
    // A 9 in the result means the pixel was not written. BltFast at x = 3 would need columns 3 and
    // 4 of a 4-wide surface, so it is refused whole. Stretching 2×2 onto 4×2 doubles each column
    // and keeps the rows.
    const Case cases[] = {
        {"BltFast at (1, 0)",
         [](auto d, auto s) { return d->BltFast(1, 0, s, nullptr, DDBLTFAST_WAIT); },
         DD_OK,
         {9, 1, 2, 9, 9, 3, 4, 9}},
        {"BltFast with the source key",
         [](auto d, auto s) { return d->BltFast(0, 0, s, nullptr, DDBLTFAST_SRCCOLORKEY); },
         DD_OK,
         {1, 9, 9, 9, 3, 4, 9, 9}},
        {"BltFast of a sub-rectangle",
         [](auto d, auto s) {
             // Right and bottom are exclusive, so this is the single pixel 4. It lands at (3, 1),
             // which is index 1 × 4 + 3 = 7.
             RECT r{1, 1, 2, 2};
             return d->BltFast(3, 1, s, &r, 0);
         },
         DD_OK,
         {9, 9, 9, 9, 9, 9, 9, 4}},
        {"BltFast past the right edge",
         [](auto d, auto s) { return d->BltFast(3, 0, s, nullptr, 0); },
         static_cast<HRESULT>(0x88760096u),
         {9, 9, 9, 9, 9, 9, 9, 9}},
        {"Blt stretching onto the whole surface",
         [](auto d, auto s) { return d->Blt(nullptr, s, nullptr, 0, nullptr); },
         DD_OK,
         {1, 1, 2, 2, 3, 3, 4, 4}},
        {"Blt with the source key",
         [](auto d, auto s) { return d->Blt(nullptr, s, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr); },
         DD_OK,
         {1, 1, 9, 9, 3, 3, 4, 4}},
        {"Blt colour fill",
         [](auto d, auto) {
             DDBLTFX fx{};
             fx.dwSize = sizeof fx;
             fx.dwFillColor = 0x77;
             // Covers x = 1 and 2 of row 1, which are indices 5 and 6 of the result.
             RECT r{1, 1, 3, 2};
             return d->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx);
         },
         DD_OK,
         {9, 9, 9, 9, 9, 0x77, 0x77, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh destination for each case, so that no case sees pixels left by the one before.
        SurfaceDouble* dst = dx.NewTexture(4, 2, format::R5G6B5());
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = 9;
        ASSERT_EQ(dst->iface()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        EXPECT_EQ(c.blit(dst->iface(), src->iface()), c.result);
        EXPECT_EQ(Pixels(*dst), c.after);
    }

    // A locked surface cannot take part in a blit.
    SurfaceDouble* dst = dx.NewTexture(4, 2, format::R5G6B5());
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, 0, 0);
    // Here the source is the locked one, which is enough to refuse the blit. It is unlocked again
    // afterwards so that the surface is not left locked when the test ends.
    ASSERT_EQ(src->iface()->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    EXPECT_EQ(dst->iface()->BltFast(0, 0, src->iface(), nullptr, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(src->iface()->Unlock(nullptr), DD_OK);
}

}  // namespace
}  // namespace vx::testing
