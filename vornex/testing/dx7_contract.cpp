/*
 * Puts the same questions to the DirectX 7 double and to a real device, through the interfaces in
 * a Dx7Objects, and holds the answers with GoogleTest expectations. Helpers make surfaces, move
 * pixels in and out and count references; the checks build on them and give back the references
 * they took, since a final Release that must return 0 is how a leak shows. o.wine chooses the
 * expected answer where Windows and Wine differ, o.driver where Windows drivers do. The checks are
 * private to this file and reach a test runner through the table at its end.
 */
#include "testing/dx7_contract.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <ostream>
#include <utility>

#include "core/library_state.h"
#include "testing/device.h"
#include "testing/formats.h"

namespace vx::testing {
namespace {

using namespace dx;

// DirectDraw's failure codes have the top bit set, so as a signed HRESULT they are negative. That
// is why checks that accept any failure compare the result with 0.
constexpr HRESULT DDERR_NOCOLORKEY = static_cast<HRESULT>(0x887600D7u);

// Reads a COM object's reference count without changing it: Release returns the count that is
// left, so after an AddRef that is the count before the call. With two holders AddRef makes 3 and
// Release returns 2. The caller must hold, or know of, a live reference.
template <class T>
ULONG Refs(T* object) {
    object->AddRef();
    return object->Release();
}

// Render states are 32-bit words, and states that mean a float carry its bit pattern, not its
// value rounded to an integer: 0.25f travels as 0x3E800000. memcpy makes the copy without breaking
// the aliasing rules.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

using format::X8R8G8B8;

// The masks come in the order red, green, blue, alpha. The callers pass an alpha mask of 0 for the
// X formats, whose spare bits belong to no channel.
DDPIXELFORMAT Rgb16(DWORD r, DWORD g, DWORD b, DWORD a) { return format::Rgb(16, r, g, b, a); }
DDPIXELFORMAT Dxt1() { return format::Dxt(1); }

// A surface of `directDraw` in `format`; null (and a test failure) when it
// cannot be made.
IDirectDrawSurface7* MakeIn(IDirectDraw7* directDraw, DWORD caps, DWORD width, DWORD height,
                            const DDPIXELFORMAT& format) {
    DDSURFACEDESC2 desc;
    // The DDSD flags say which fields of the description count; a field filled in below without
    // its flag would be ignored by CreateSurface.
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, caps);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = format;
    IDirectDrawSurface7* s = nullptr;
    HRESULT hr = directDraw->CreateSurface(&desc, &s, nullptr);
    // EXPECT rather than ASSERT: GoogleTest's ASSERT macros return without a value and so cannot
    // be used in a function that returns one. The caller gets null and has to stop with an ASSERT
    // of its own.
    EXPECT_EQ(hr, DD_OK) << "CreateSurface caps " << std::hex << caps << ", format flags " << format.dwFlags;
    // The surface comes with one reference, which the caller releases.
    return hr == DD_OK ? s : nullptr;
}

// "0x8876086C", for messages.
std::string Hex(HRESULT hr) {
    // Room for "0x", eight digits and the terminator, 11 characters in all.
    char text[16];
    // The cast matters because %X takes an unsigned value. Comparing these texts instead of the
    // numbers makes a failed expectation print the code in hexadecimal, where a bare HRESULT would
    // appear as a negative decimal number.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// A row where Windows and Wine answer otherwise: the double is held to
// Windows' answer, Wine to its own. `record` names the test of Wine's
// (dlls/ddraw/tests/) that records Windows' answer.
template <class T>
void ExpectEachPlatformsAnswer(const Dx7Objects& o, const T& got, const T& windows, const T& wine,
                               const char* record) {
    // T is deduced from got, windows and wine together, so all three must have exactly the same
    // type. A caller comparing a uint32_t pixel therefore writes 0x0000FFu, as a plain 0x0000FF
    // would be an int and not compile.
    if (o.wine)
        EXPECT_EQ(got, wine) << "Wine's answer; Windows gives " << ::testing::PrintToString(windows) << " ("
                             << record << ")";
    else
        EXPECT_EQ(got, windows) << "Windows' answer (" << record << "); Wine gives "
                                << ::testing::PrintToString(wine);
}

// The HRESULT form of the function above. It compares the codes as Hex text, so a mismatch shows
// both in the form in which they are documented.
void ExpectEachPlatformsResult(const Dx7Objects& o, HRESULT got, HRESULT windows, HRESULT wine, const char* record) {
    if (o.wine)
        EXPECT_EQ(Hex(got), Hex(wine)) << "Wine's answer; Windows gives " << Hex(windows) << " (" << record << ")";
    else
        EXPECT_EQ(Hex(got), Hex(windows)) << "Windows' answer (" << record << "); Wine gives " << Hex(wine);
}

// A 32-bit surface of the given caps and size; null (and a test failure) when
// it cannot be made.
IDirectDrawSurface7* Make(const Dx7Objects& o, DWORD caps, DWORD width, DWORD height, DWORD extraFlags = 0,
                          DWORD mipCount = 0) {
    // extraFlags and mipCount go together: the count is written in either case but is read only
    // when extraFlags holds DDSD_MIPMAPCOUNT. Without that flag a mip chain gets its full length,
    // 4 levels for 8x4.
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | extraFlags, caps);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.dwMipMapCount = mipCount;
    desc.ddpfPixelFormat = X8R8G8B8();
    IDirectDrawSurface7* s = nullptr;
    HRESULT hr = o.directDraw->CreateSurface(&desc, &s, nullptr);
    EXPECT_EQ(hr, DD_OK) << "CreateSurface caps " << std::hex << caps;
    // The caller owns the one reference. The checks end by expecting Release to return 0, which
    // fails if anything still holds the surface.
    return hr == DD_OK ? s : nullptr;
}

// A depth buffer like the device's, of size × size pixels; null (and a test
// failure) when it cannot be made.
IDirectDrawSurface7* DepthLikeTheDevices(const Dx7Objects& o, DWORD size) {
    DDSURFACEDESC2 desc;
    // The description has to be prepared even when it is only to be filled in: GetSurfaceDesc
    // refuses one whose dwSize is wrong, as GetSurfaceDescNeedsAPreparedDescription holds.
    InitSurfaceDesc(desc, 0, 0);
    EXPECT_EQ(o.depthBuffer->GetSurfaceDesc(&desc), DD_OK);
    // Apart from the size, everything is taken from the device's own depth buffer, its pixel
    // format and memory caps included. The pitch read back still belongs to the old size;
    // CreateSurface takes no notice of it, which ADepthBuffersPitch relies on too.
    desc.dwWidth = desc.dwHeight = size;
    IDirectDrawSurface7* depth = nullptr;
    EXPECT_EQ(o.directDraw->CreateSurface(&desc, &depth, nullptr), DD_OK);
    return depth;
}

// Naming system memory keeps CreateSurface from adding the video-memory caps. A surface of these
// caps has no DDSCAPS_3DDEVICE, so it cannot become a render target;
// OnlyA3DSurfaceBecomesTheRenderTarget uses it for just that.
constexpr DWORD kPlain = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;

// The words of a surface of 16 or 32 bits a pixel, row by row, as they are.
template <class Word>
std::vector<Word> Words(IDirectDrawSurface7* s) {
    // The result is packed: pixel (x, y) is element y * width + x, whatever padding the surface
    // has between its rows. If the lock fails the vector comes back empty, so a caller's
    // comparison with a picture fails as well.
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, 0, 0);
    std::vector<Word> out;
    if (s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        ADD_FAILURE() << "Lock failed";
        return out;
    }
    // Rows are found by the pitch and not by the width, because a row may take more bytes than its
    // pixels. A 4-pixel row of 32-bit words is 16 bytes long, but the next row starts lPitch bytes
    // on.
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        for (DWORD x = 0; x < desc.dwWidth; ++x) {
            Word w;
            std::memcpy(&w, static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * sizeof w, sizeof w);
            out.push_back(w);
        }
    // The surface must be unlocked before returning, since a second Lock, a Blt or a BltFast on a
    // locked surface is refused with DDERR_SURFACEBUSY.
    s->Unlock(nullptr);
    return out;
}

// The 32-bit pixels of a surface, row by row, without their top byte.
std::vector<uint32_t> Read(IDirectDrawSurface7* s) {
    // In X8R8G8B8 the top byte is not part of the colour, so comparisons leave it out. A check
    // that cares about that byte, such as ColourKeysOfX8R8G8B8Pixels, calls Words directly.
    std::vector<uint32_t> out = Words<uint32_t>(s);
    for (uint32_t& pixel : out) pixel &= 0x00FFFFFF;
    return out;
}

// The reverse of Words: element y * width + x goes to pixel (x, y), with the pitch finding each
// row. `words` must hold at least width * height elements of the surface's own pixel size, as
// neither is tested here.
template <class Word>
void WriteWords(IDirectDrawSurface7* s, const std::vector<Word>& words) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, 0, 0);
    // An ASSERT leaves only this function. The calling check carries on, and its later comparison
    // of the pixels then fails too.
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        for (DWORD x = 0; x < desc.dwWidth; ++x)
            std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * sizeof(Word),
                        &words[y * desc.dwWidth + x], sizeof(Word));
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
}

// Fixes the word type so that callers can pass a braced list of pixels, from which the template
// could not deduce Word.
void Write(IDirectDrawSurface7* s, const std::vector<uint32_t>& pixels) { WriteWords<uint32_t>(s, pixels); }

// The fill value is a raw pixel in the surface's own format, not a colour to be converted, and a
// null rectangle means the whole surface. The surface must not be locked.
void Fill(IDirectDrawSurface7* s, DWORD color) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = color;
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
}

// The host's own number of references to the render target is not known here, so the counts are
// compared with the one taken at the start rather than with fixed numbers.
void GetRenderTargetAddsAReference(const Dx7Objects& o) {
    const ULONG before = Refs(o.renderTarget);
    IDirectDrawSurface7* target = nullptr;
    ASSERT_EQ(o.device->GetRenderTarget(&target), D3D_OK);
    EXPECT_EQ(target, o.renderTarget);
    EXPECT_EQ(Refs(o.renderTarget), before + 1);
    // GetRenderTarget hands its reference to the caller. Without this Release the target would
    // stay one reference too high for every check that runs on the same objects afterwards.
    target->Release();
    EXPECT_EQ(Refs(o.renderTarget), before);
}

void TheDepthBufferIsFoundWithAReference(const Dx7Objects& o) {
    const ULONG before = Refs(o.depthBuffer);
    // GetAttachedSurface looks for an attachment that has the caps asked for; the depth buffer is
    // the one with DDSCAPS_ZBUFFER. As with GetRenderTarget, the pointer found is the very same
    // object with one reference added.
    DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* depth = nullptr;
    ASSERT_EQ(o.renderTarget->GetAttachedSurface(&caps, &depth), DD_OK);
    EXPECT_EQ(depth, o.depthBuffer);
    EXPECT_EQ(Refs(o.depthBuffer), before + 1);
    depth->Release();
}

void StatesRoundTrip(const Dx7Objects& o) {
    // One state of each kind of value: an enumeration, a float as its bit pattern and a colour
    // with its alpha. All three must come back as the same 32 bits.
    const std::pair<DWORD, DWORD> renderStates[] = {
        {D3DRENDERSTATE_ZFUNC, 3}, {D3DRENDERSTATE_FOGSTART, Bits(0.25f)}, {D3DRENDERSTATE_TEXTUREFACTOR, 0x80FF4020}};
    for (auto [type, value] : renderStates) {
        DWORD old = 0, now = 0;
        // The old value is read first and put back at the end of the round, so the device keeps
        // the states it came with. The ASSERT stands before the change, so a state that cannot be
        // read is not altered.
        ASSERT_EQ(o.device->GetRenderState(type, &old), D3D_OK);
        EXPECT_EQ(o.device->SetRenderState(type, value), D3D_OK);
        EXPECT_EQ(o.device->GetRenderState(type, &now), D3D_OK);
        EXPECT_EQ(now, value) << "render state " << type;
        o.device->SetRenderState(type, old);
    }
    // Direct3D 7 has eight texture stages, 0 to 7. The bias is -0.5 for stage 0 and -7.5 for stage
    // 7, so each stage is given a value of its own, and a negative one takes the sign bit through
    // the round trip.
    for (DWORD stage = 0; stage < 8; ++stage) {
        DWORD old = 0, now = 0;
        ASSERT_EQ(o.device->GetTextureStageState(stage, D3DTSS_MIPMAPLODBIAS, &old), D3D_OK);
        EXPECT_EQ(o.device->SetTextureStageState(stage, D3DTSS_MIPMAPLODBIAS, Bits(-0.5f - stage)), D3D_OK);
        EXPECT_EQ(o.device->GetTextureStageState(stage, D3DTSS_MIPMAPLODBIAS, &now), D3D_OK);
        EXPECT_EQ(now, Bits(-0.5f - stage)) << "stage " << stage;
        o.device->SetTextureStageState(stage, D3DTSS_MIPMAPLODBIAS, old);
    }
}

// Wine derives some of these words from the GL driver behind it; the double's
// are those of Mesa's llvmpipe under Xvfb, where the tests run.
void CapsAreWinesWordForWord(const Dx7Objects& o) {
    D3DDEVICEDESC7 caps{};
    ASSERT_EQ(o.device->GetCaps(&caps), D3D_OK);
    // The GUID is compared by itself first, so that a wrong kind of device is named as such and
    // not only as differing words.
    EXPECT_TRUE(SameGuid(caps.deviceGUID, IID_IDirect3DTnLHalDevice));
    const D3DDEVICEDESC7 wine = WineDeviceCaps();
    // Both descriptions are read as plain 32-bit words, so floats are compared by bit pattern and
    // no field can be left out. The message gives the place: word 10 is the field at byte 40.
    const auto* got = reinterpret_cast<const uint32_t*>(&caps);
    const auto* want = reinterpret_cast<const uint32_t*>(&wine);
    for (size_t i = 0; i < sizeof caps / 4; ++i)
        EXPECT_EQ(got[i], want[i]) << "word " << i << " (byte " << 4 * i << ")";
}

void MipChainsWalkDownToNotFound(const Dx7Objects& o) {
    // No level count is given, so the chain runs down to 1x1: the longer side halves 8, 4, 2, 1,
    // which makes 4 levels, and the height stays at 1 once it gets there.
    IDirectDrawSurface7* top = Make(o, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY, 8, 4);
    ASSERT_NE(top, nullptr);
    const std::pair<DWORD, DWORD> sizes[] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
    // Three ways of asking for the next level that must all lead to the same one: by the mip caps
    // alone, by texture and mip caps together, and by the sub-level mark in dwCaps2 with no dwCaps
    // at all.
    const DDSCAPS2 walks[] = {
        {DDSCAPS_MIPMAP, 0, 0, 0}, {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0}, {0, DDSCAPS2_MIPMAPSUBLEVEL, 0, 0}};
    for (const DDSCAPS2& walk : walks) {
        SCOPED_TRACE(walk.dwCaps);
        IDirectDrawSurface7* level = top;
        for (int i = 0; i < 4; ++i) {
            DDSURFACEDESC2 desc;
            InitSurfaceDesc(desc, 0, 0);
            ASSERT_EQ(level->GetSurfaceDesc(&desc), DD_OK);
            EXPECT_EQ(desc.dwWidth, sizes[i].first) << "level " << i;
            EXPECT_EQ(desc.dwHeight, sizes[i].second) << "level " << i;
            // Each level counts itself and those below it, so the four levels report 4, 3, 2 and
            // 1.
            EXPECT_EQ(desc.dwMipMapCount, static_cast<DWORD>(4 - i)) << "level " << i;
            // The top carries no sub-level mark, so a search for the mark finds lower levels only.
            EXPECT_EQ((desc.ddsCaps.dwCaps2 & DDSCAPS2_MIPMAPSUBLEVEL) != 0, i > 0) << "level " << i;
            DDSCAPS2 caps = walk;
            IDirectDrawSurface7* next = nullptr;
            HRESULT hr = level->GetAttachedSurface(&caps, &next);
            if (i < 3) {
                ASSERT_EQ(hr, DD_OK) << "level " << i;
                const ULONG held = Refs(next);
                // The reference from GetAttachedSurface is given back at once. The pointer stays
                // good because the level above holds one, so `top` keeps the whole chain alive
                // while the walk goes on.
                next->Release();
                EXPECT_EQ(Refs(next), held - 1) << "GetAttachedSurface added one reference";
            } else {
                // The last level has nothing attached, and the search must say so with
                // DDERR_NOTFOUND, since that is how a loop over the levels knows where to end.
                EXPECT_EQ(hr, DDERR_NOTFOUND) << "past the last level";
            }
            level = next;
        }
    }
    // Releasing the top must free it. A count other than 0 would mean that one of the three walks
    // left a reference behind.
    EXPECT_EQ(top->Release(), 0u);
}

void DepthFormatsInWinesOrder(const Dx7Objects& o) {
    struct Format {
        DWORD flags, bits, stencilBits;
    };
    std::vector<Format> seen;
    // The enumeration takes a plain function pointer with the VX_STDCALL convention, so the
    // callback cannot capture anything; the vector travels through the context pointer instead.
    struct Collect {
        static HRESULT VX_STDCALL Callback(DDPIXELFORMAT* f, void* context) {
            static_cast<std::vector<Format>*>(context)->push_back(
                {f->dwFlags, f->dwZBufferBitDepth, f->dwStencilBitDepth});
            // This value asks for the next format. Any check of the whole list depends on it, as
            // the cancel value would end the enumeration after one entry.
            return D3DENUMRET_OK;
        }
    };
    ASSERT_EQ(o.direct3D->EnumZBufferFormats(&IID_IDirect3DTnLHalDevice, &Collect::Callback, &seen), D3D_OK);
    // The bit depth of a depth format includes its stencil bits: the third entry has 32 bits of
    // which 8 are stencil, leaving 24 for depth. The order is held as well as the content, because
    // a program may take the first format that suits it.
    const Format expected[] = {{DDPF_ZBUFFER, 16, 0},
                               {DDPF_ZBUFFER, 32, 0},
                               {DDPF_ZBUFFER | DDPF_STENCILBUFFER, 32, 8},
                               {DDPF_ZBUFFER, 24, 0}};
    // The size is asserted before the loop, which would otherwise read past the end of a shorter
    // list.
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].flags, expected[i].flags) << "format " << i;
        EXPECT_EQ(seen[i].bits, expected[i].bits) << "format " << i;
        EXPECT_EQ(seen[i].stencilBits, expected[i].stencilBits) << "format " << i;
    }
}

void LockedMemoryKeepsWhatIsWritten(const Dx7Objects& o) {
    IDirectDrawSurface7* s = Make(o, kPlain, 4, 3);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, 0, 0);
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_NE(desc.lpSurface, nullptr);
    EXPECT_TRUE(desc.dwFlags & DDSD_PITCH);
    // Four pixels of 4 bytes need 16 bytes. The pitch may be larger, so only the lower bound is
    // held.
    EXPECT_GE(desc.lPitch, 16);
    EXPECT_EQ(desc.dwWidth, 4u);
    EXPECT_EQ(desc.dwHeight, 3u);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    // Twelve different values for 4x3 pixels, so swapped rows or a wrong pitch change the picture
    // read back. They all fit in the low three bytes and so pass through Read's mask unchanged.
    const std::vector<uint32_t> picture = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Write(s, picture);
    EXPECT_EQ(Read(s), picture);
    EXPECT_EQ(s->Release(), 0u);
}

void ColourKeysRoundTrip(const Dx7Objects& o) {
    IDirectDrawSurface7* s = Make(o, kPlain, 4, 4);
    ASSERT_NE(s, nullptr);
    // The two keys are independent. In the second round the source key is already set, yet asking
    // for the destination key must still give DDERR_NOCOLORKEY.
    for (DWORD which : {DDCKEY_SRCBLT, DDCKEY_DESTBLT}) {
        DDCOLORKEY key{};
        EXPECT_EQ(s->GetColorKey(which, &key), DDERR_NOCOLORKEY);
        DDCOLORKEY set{0x00123456, 0x00123456};
        ASSERT_EQ(s->SetColorKey(which, &set), DD_OK);
        ASSERT_EQ(s->GetColorKey(which, &key), DD_OK);
        EXPECT_EQ(key.dwColorSpaceLowValue, 0x00123456u);
        EXPECT_EQ(key.dwColorSpaceHighValue, 0x00123456u);
    }
    EXPECT_EQ(s->Release(), 0u);
}

void AnAttachedSurfaceIsHeldByItsParent(const Dx7Objects& o) {
    IDirectDrawSurface7* target = Make(o, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 32, 32);
    ASSERT_NE(target, nullptr);
    // The depth buffer has to be 32x32 like the target, since Windows does not attach one of
    // another size.
    IDirectDrawSurface7* depth = DepthLikeTheDevices(o, 32);
    ASSERT_NE(depth, nullptr);
    ASSERT_EQ(target->AddAttachedSurface(depth), DD_OK);
    // One reference is this function's and one is the target's, taken by AddAttachedSurface.
    EXPECT_EQ(Refs(depth), 2u);
    // The parent goes first, and destroying it must give back its hold on the depth buffer. If it
    // did not, the Release of the depth buffer below would return 1 instead of 0.
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(depth->Release(), 0u) << "the parent gave its reference back";
}

void BltFastCopiesAndSkipsTheSourceKey(const Dx7Objects& o) {
    IDirectDrawSurface7* src = Make(o, kPlain, 2, 2);
    IDirectDrawSurface7* dst = Make(o, kPlain, 4, 2);
    ASSERT_TRUE(src && dst);
    Write(src, {0x111111, 0x222222, 0x333333, 0x444444});
    // The key is the colour of the source's top-right pixel, so exactly one of the four pixels is
    // subject to it.
    DDCOLORKEY key{0x222222, 0x222222};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);

    Fill(dst, 0x999999);
    // Without the key flag the key is ignored and all four pixels land, starting at column 1 of
    // row 0. Each row of the 4x2 destination keeps its first and last pixel.
    EXPECT_EQ(dst->BltFast(1, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Read(dst),
              (std::vector<uint32_t>{0x999999, 0x111111, 0x222222, 0x999999, 0x999999, 0x333333, 0x444444, 0x999999}));
    Fill(dst, 0x999999);
    // With the flag, the pixel equal to the key is skipped and the background 0x999999 shows at
    // column 1 of row 0. The destination was filled again first, so nothing from the copy before
    // can be mistaken for a result.
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Read(dst),
              (std::vector<uint32_t>{0x111111, 0x999999, 0x999999, 0x999999, 0x333333, 0x444444, 0x999999, 0x999999}));
    // Right and bottom are exclusive, so this is the single pixel (1, 1), 0x444444. It lands at
    // column 3 of row 1, which is element 1 * 4 + 3 = 7.
    RECT part{1, 1, 2, 2};
    Fill(dst, 0x999999);
    EXPECT_EQ(dst->BltFast(3, 1, src, &part, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Read(dst)[7], 0x444444u);
    EXPECT_EQ(src->Release(), 0u);
    EXPECT_EQ(dst->Release(), 0u);
}

// Blt asked for the source key of a source that has none is refused; BltFast
// asked the same copies as without the key.
void AKeyedBltNeedsTheSourcesKey(const Dx7Objects& o) {
    IDirectDrawSurface7* src = Make(o, kPlain, 2, 2);
    IDirectDrawSurface7* dst = Make(o, kPlain, 2, 2);
    ASSERT_TRUE(src && dst);
    Write(src, {0x111111, 0x222222, 0x333333, 0x444444});
    Fill(dst, 0x999999);
    EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
    // The refused Blt must leave the background as it was, so a refusal that has already copied
    // some pixels is caught as well.
    EXPECT_EQ(Read(dst), (std::vector<uint32_t>{0x999999, 0x999999, 0x999999, 0x999999}));
    // The same request through BltFast is accepted, and since there is no key to compare with, all
    // four pixels are copied.
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Read(dst), (std::vector<uint32_t>{0x111111, 0x222222, 0x333333, 0x444444}));
    EXPECT_EQ(src->Release(), 0u);
    EXPECT_EQ(dst->Release(), 0u);
}

void BltColourFillsARectangle(const Dx7Objects& o) {
    IDirectDrawSurface7* s = Make(o, kPlain, 4, 2);
    ASSERT_NE(s, nullptr);
    Fill(s, 0x010203);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x00AABBCC;
    // Right and bottom are exclusive: the rectangle covers columns 1 and 2 of row 1, elements 5
    // and 6 of the 4x2 picture.
    RECT r{1, 1, 3, 2};
    EXPECT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(Read(s),
              (std::vector<uint32_t>{0x010203, 0x010203, 0x010203, 0x010203, 0x010203, 0xAABBCC, 0xAABBCC, 0x010203}));
    EXPECT_EQ(s->Release(), 0u);
}

void EnumSurfacesListsTheNewestFirstWithAReference(const Dx7Objects& o) {
    // The order of these two lines is what the check rests on: `b` is made after `a` and so must
    // come before it in the list.
    IDirectDrawSurface7* a = Make(o, kPlain, 4, 4);
    IDirectDrawSurface7* b = Make(o, kPlain, 8, 8);
    ASSERT_TRUE(a && b);
    std::vector<IDirectDrawSurface7*> seen;
    struct Collect {
        static HRESULT VX_STDCALL Callback(IDirectDrawSurface7* s, DDSURFACEDESC2*, void* context) {
            static_cast<std::vector<IDirectDrawSurface7*>*>(context)->push_back(s);
            return DDENUMRET_OK;
        }
    };
    // Taken before the enumeration, so the reference that the enumeration adds shows as a
    // difference of one.
    const ULONG aRefs = Refs(a);
    ASSERT_EQ(
        o.directDraw->EnumSurfaces(DDENUMSURFACES_ALL | DDENUMSURFACES_DOESEXIST, nullptr, &seen, &Collect::Callback),
        DD_OK);
    // A lower bound only, because other surfaces of the same DirectDraw object may be alive too.
    // The two just made are the newest whatever else exists, so their places, 0 and 1, are
    // certain.
    ASSERT_GE(seen.size(), 4u) << "the two new surfaces, the render target and its depth buffer";
    EXPECT_EQ(seen[0], b);
    EXPECT_EQ(seen[1], a);
    EXPECT_EQ(Refs(a), aRefs + 1);
    // The enumeration adds a reference to each surface it passes to the callback, the host's own
    // included. All have to be given back, or the two Releases below would not reach 0 and the
    // host's surfaces would be held for good.
    for (IDirectDrawSurface7* s : seen) s->Release();
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(b->Release(), 0u);
}

void VertexBuffersLockTheirVertices(const Dx7Objects& o) {
    // A position of three floats takes 12 bytes and the diffuse colour 4, so a vertex is 16 bytes.
    // The count is the largest that fits in 16 bits.
    D3DVERTEXBUFFERDESC desc{sizeof desc, D3DVBCAPS_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE, 65535};
    IDirect3DVertexBuffer7* vb = nullptr;
    ASSERT_EQ(o.direct3D->CreateVertexBuffer(&desc, &vb, 0), D3D_OK);
    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(vb->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);
    EXPECT_NE(data, nullptr);
    // Lock reports the size of the whole buffer in bytes, here 65535 * 16 = 1048560.
    EXPECT_EQ(size, 65535u * 16u);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Release(), 0u);
}

void SetRenderTargetMovesTheDevicesReference(const Dx7Objects& o) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    ASSERT_EQ(o.renderTarget->GetPixelFormat(&format), DD_OK);
    DDSURFACEDESC2 desc;
    // The 3D-device caps are needed: without them SetRenderTarget refuses the surface. The pixel
    // format is copied from the present target, so the two differ in nothing the device would
    // mind.
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                    DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
    desc.dwWidth = desc.dwHeight = 64;
    desc.ddpfPixelFormat = format;
    IDirectDrawSurface7* texture = nullptr;
    ASSERT_EQ(o.directDraw->CreateSurface(&desc, &texture, nullptr), DD_OK);
    const ULONG targetRefs = Refs(o.renderTarget);
    ASSERT_EQ(o.device->SetRenderTarget(texture, 0), D3D_OK);
    // One reference is held here and one by the device. The old target loses the device's
    // reference in the same call, as the next line holds.
    EXPECT_EQ(Refs(texture), 2u);
    EXPECT_EQ(Refs(o.renderTarget), targetRefs - 1);
    // Putting the host's target back does two things: later users of the device find the target
    // they expect, and the device lets go of the texture, without which the final Release would
    // return 1.
    ASSERT_EQ(o.device->SetRenderTarget(o.renderTarget, 0), D3D_OK);
    EXPECT_EQ(Refs(o.renderTarget), targetRefs);
    EXPECT_EQ(texture->Release(), 0u);
}

void LockIsExclusiveUntilUnlock(const Dx7Objects& o) {
    IDirectDrawSurface7* s = Make(o, kPlain, 4, 4);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC2 desc, again;
    InitSurfaceDesc(desc, 0, 0);
    InitSurfaceDesc(again, 0, 0);
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // DDLOCK_WAIT does not help here: a surface that is locked already is reported busy instead of
    // being waited for, and the first lock stays in force, so the Unlock that follows succeeds.
    EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    // Locks are not counted. One Unlock ends the lock, and a second one is an error.
    EXPECT_EQ(s->Unlock(nullptr), static_cast<HRESULT>(0x88760248u)) << "DDERR_NOTLOCKED";
    RECT r{1, 1, 3, 2};
    ASSERT_EQ(s->Lock(&r, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    DDSURFACEDESC2 whole;
    InitSurfaceDesc(whole, 0, 0);
    // The rectangle's lock must end before the whole surface can be locked. From here on
    // desc.lpSurface is used as an address to compare and not to reach any pixel.
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    ASSERT_EQ(s->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
    // The rectangle starts at pixel (1, 1), which is one row and one 4-byte pixel beyond the start
    // of the surface: lPitch + 4 bytes.
    EXPECT_EQ(static_cast<uint8_t*>(desc.lpSurface) - static_cast<uint8_t*>(whole.lpSurface), whole.lPitch + 4)
        << "a locked rectangle starts at its top-left pixel";
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Release(), 0u);
}

void APlainSurfaceHasNoMipLevel(const Dx7Objects& o) {
    IDirectDrawSurface7* s = Make(o, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 8, 8);
    ASSERT_NE(s, nullptr);
    DDSCAPS2 caps{DDSCAPS_MIPMAP, 0, 0, 0};
    // A non-null starting value that is never followed as a pointer. Only the result code is held
    // here, not what the call leaves in `next`.
    IDirectDrawSurface7* next = reinterpret_cast<IDirectDrawSurface7*>(1);
    EXPECT_EQ(s->GetAttachedSurface(&caps, &next), DDERR_NOTFOUND);
    EXPECT_EQ(s->Release(), 0u);
}

void AMipCountOfZeroIsRefused(const Dx7Objects& o) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT,
                    DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY);
    desc.dwWidth = desc.dwHeight = 8;
    desc.ddpfPixelFormat = X8R8G8B8();
    IDirectDrawSurface7* s = nullptr;
    // Any failure will do; the exact code is not held. The surface pointer must stay null, so a
    // caller that looks only at the pointer is not misled.
    EXPECT_LT(o.directDraw->CreateSurface(&desc, &s, nullptr), 0);
    EXPECT_EQ(s, nullptr);
    // Two levels asked for, two built.
    desc.dwMipMapCount = 2;
    // The same description with nothing but the count changed is accepted, which shows that the
    // zero was the reason for the refusal. The full chain of an 8x8 texture would be 4 levels, so
    // a reported 2 proves that the count was followed.
    ASSERT_EQ(o.directDraw->CreateSurface(&desc, &s, nullptr), DD_OK);
    DDSURFACEDESC2 got;
    InitSurfaceDesc(got, 0, 0);
    ASSERT_EQ(s->GetSurfaceDesc(&got), DD_OK);
    EXPECT_EQ(got.dwMipMapCount, 2u);
    EXPECT_EQ(s->Release(), 0u);
}

void BlockCompressedLevelsReportTheirLinearSize(const Dx7Objects& o) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                    DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY);
    desc.dwWidth = 16;
    desc.dwHeight = 8;
    desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    desc.ddpfPixelFormat.dwFourCC = MakeFourCC('D', 'X', 'T', '5');
    IDirectDrawSurface7* top = nullptr;
    ASSERT_EQ(o.directDraw->CreateSurface(&desc, &top, nullptr), DD_OK);
    DDSURFACEDESC2 lock;
    InitSurfaceDesc(lock, 0, 0);
    ASSERT_EQ(top->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_TRUE(lock.dwFlags & DDSD_LINEARSIZE);
    // DXT5 stores each 4x4 block in 16 bytes. The 16x8 top level is 4 blocks wide and 2 high, so 4
    // * 2 * 16 = 128 bytes; the levels below are not counted in.
    EXPECT_EQ(lock.dwLinearSize, 4u * 2u * 16u);
    EXPECT_EQ(top->Unlock(nullptr), D3D_OK);
    EXPECT_EQ(top->Release(), 0u);
}

// The lock of a video-memory DXT level reports DDSD_LINEARSIZE with the
// level's bytes, or with one row of its blocks as some drivers do
// (dsurface.c CompressedTest); the rows follow one another either way.
void AVideoMemoryDxtLevelsLockSize(const Dx7Objects& o) {
    // On a driver that refuses such textures there is no surface to lock, so the check passes
    // without asking anything.
    if (VidmemDxtRefusal(o.driver.vidmemDxt) != DD_OK) return;  // DxtTexturesInVideoMemory's rows
    IDirectDrawSurface7* s = MakeIn(o.directDraw, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 16, 8, format::Dxt(5));
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC2 lock;
    InitSurfaceDesc(lock, 0, 0);
    ASSERT_EQ(s->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_TRUE(lock.dwFlags & DDSD_LINEARSIZE);
    // For 16x8 pixels of DXT5 one row of blocks is 4 * 16 = 64 bytes and the whole level is 128.
    // Code that takes dwLinearSize as the size of the level would copy only half of it on a driver
    // of the first kind.
    EXPECT_EQ(lock.dwLinearSize, o.driver.dxtLockSize == DxtLockSize::kRowPitch ? 4u * 16u : 4u * 2u * 16u)
        << "dsurface.c CompressedTest";
    EXPECT_NE(lock.lpSurface, nullptr);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Release(), 0u);
}

// A cube map is its +X face holding the other five, each reached by its
// face's caps; every face holds its own levels, reached by the sub-level caps,
// which only DirectDraw sets. A cube map that names no face is refused.
void ACubeMapsFacesHoldTheirOwnLevels(const Dx7Objects& o) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT,
                    DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY);
    desc.ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP;
    desc.dwWidth = desc.dwHeight = 8;
    desc.dwMipMapCount = 3;
    desc.ddpfPixelFormat = X8R8G8B8();
    IDirectDrawSurface7* top = nullptr;
    // With the cube-map caps but no face bit the description is incomplete, and this is reported
    // as DDERR_INVALIDPARAMS. Face bits without the cube-map caps give DDERR_INVALIDCAPS instead,
    // as FaceBitsWithoutACubeMapAreRefused holds.
    EXPECT_EQ(o.directDraw->CreateSurface(&desc, &top, nullptr), DDERR_INVALIDPARAMS) << "no face named";
    // A sub-level mark asked for is DirectDraw's to set: the top has none.
    desc.ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES | DDSCAPS2_MIPMAPSUBLEVEL;
    ASSERT_EQ(o.directDraw->CreateSurface(&desc, &top, nullptr), DD_OK);
    // The six face bits are neighbours, from +X at the low end to -Z, so shifting by one visits
    // each face once.
    for (DWORD face = DDSCAPS2_CUBEMAP_POSITIVEX; face <= DDSCAPS2_CUBEMAP_NEGATIVEZ; face <<= 1) {
        SCOPED_TRACE(face);
        IDirectDrawSurface7* level = top;
        if (face == DDSCAPS2_CUBEMAP_POSITIVEX) {
            // The +X face is the top surface itself and is not found by a search. The added
            // reference puts it on the same footing as the other faces, which arrive with one, so
            // the loop below can release every level in the same way.
            top->AddRef();
        } else {
            DDSCAPS2 caps{0, DDSCAPS2_CUBEMAP | face, 0, 0};
            ASSERT_EQ(top->GetAttachedSurface(&caps, &level), DD_OK);
        }
        // Walks 8, 4 and 2, the three levels asked for, and ends when no further level is found
        // and `level` becomes null.
        for (DWORD size = 8; level; size /= 2) {
            DDSURFACEDESC2 got;
            InitSurfaceDesc(got, 0, 0);
            EXPECT_EQ(level->GetSurfaceDesc(&got), DD_OK);
            EXPECT_EQ(got.dwWidth, size);
            // Each surface names its own face and no other, although the request named all six;
            // the lower levels of a face carry the face's bit too.
            EXPECT_EQ(got.ddsCaps.dwCaps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES), DDSCAPS2_CUBEMAP | face);
            EXPECT_EQ((got.ddsCaps.dwCaps2 & DDSCAPS2_MIPMAPSUBLEVEL) != 0, size < 8);
            DDSCAPS2 caps{0, DDSCAPS2_MIPMAPSUBLEVEL, 0, 0};
            IDirectDrawSurface7* next = nullptr;
            HRESULT hr = level->GetAttachedSurface(&caps, &next);
            // Levels of 8 and 4 have one below them, and 2 is the last of the three. A search that
            // strayed to another face's surface would be caught by the size or the face bit in the
            // next round.
            EXPECT_EQ(hr, size > 2 ? DD_OK : DDERR_NOTFOUND) << "below level " << size;
            // The next level has been fetched with a reference of its own by now, so this one can
            // be let go. The cube map itself stays alive through `top`.
            level->Release();
            level = hr == DD_OK ? next : nullptr;
        }
    }
    EXPECT_EQ(top->Release(), 0u);
}

void TextureFormatsInWinesOrder(const Dx7Objects& o) {
    std::vector<DDPIXELFORMAT> seen;
    struct Collect {
        static HRESULT VX_STDCALL Callback(DDPIXELFORMAT* f, void* context) {
            static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*f);
            return D3DENUMRET_OK;
        }
    };
    ASSERT_EQ(o.device->EnumTextureFormats(&Collect::Callback, &seen), D3D_OK);
    // Six RGB formats, five DXT formats and three bump-map formats. The size is asserted because
    // the loops below index the list by fixed positions.
    ASSERT_EQ(seen.size(), 14u);
    const DWORD rgbBits[] = {16, 16, 16, 16, 32, 32};
    // The masks tell formats of the same bit count apart: among the 16-bit ones there are formats
    // with no alpha, with one bit of it and with four.
    const DWORD alpha[] = {0, 0x8000, 0xF000, 0, 0, 0xFF000000};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(seen[i].dwFlags & DDPF_RGB) << "format " << i;
        EXPECT_EQ(seen[i].dwRGBBitCount, rgbBits[i]) << "format " << i;
        EXPECT_EQ(seen[i].dwRGBAlphaBitMask, alpha[i]) << "format " << i;
    }
    for (int i = 6; i < 11; ++i) {
        EXPECT_EQ(seen[i].dwFlags, DDPF_FOURCC) << "format " << i;
        // Positions 6 to 10 must be DXT1 to DXT5 in order: '1' + 6 - 6 is '1' and '1' + 10 - 6 is
        // '5'.
        EXPECT_EQ(seen[i].dwFourCC, MakeFourCC('D', 'X', 'T', static_cast<char>('1' + i - 6)));
    }
    EXPECT_EQ(seen[11].dwFlags, DDPF_BUMPDUDV);
    EXPECT_EQ(seen[12].dwFlags, DDPF_BUMPDUDV | DDPF_BUMPLUMINANCE);
    EXPECT_EQ(seen[13].dwFlags, DDPF_BUMPDUDV | DDPF_BUMPLUMINANCE);
}

void TransformsLightsAndClipPlanesAreKept(const Dx7Objects& o) {
    // The scale doubles x only, and the translation moves x by 5. Their product depends on the
    // order, which is what tells the two possible meanings of MultiplyTransform apart.
    D3DMATRIX scale{};
    scale._11 = 2;
    scale._22 = scale._33 = scale._44 = 1;
    D3DMATRIX translate{};
    translate._11 = translate._22 = translate._33 = translate._44 = 1;
    translate._41 = 5;
    ASSERT_EQ(o.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &translate), D3D_OK);
    ASSERT_EQ(o.device->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &scale), D3D_OK);
    D3DMATRIX out{};
    ASSERT_EQ(o.device->GetTransform(D3DTRANSFORMSTATE_WORLD, &out), D3D_OK);
    EXPECT_EQ(out._11, 2.0f);
    // With row vectors scale * translate keeps the 5 in _41, while translate * scale would double
    // it to 10.
    EXPECT_EQ(out._41, 5.0f) << "the given matrix times the current one";

    ASSERT_EQ(o.device->LightEnable(3, 1), D3D_OK);
    BOOL on = 0;
    ASSERT_EQ(o.device->lpVtbl->GetLightEnable(o.device, 3, &on), D3D_OK);
    // Any value other than 0 counts as on; the check does not insist on 1.
    EXPECT_NE(on, 0);

    // Four different values, so that a plane stored with its coefficients in another order is
    // noticed. They must come back bit for bit.
    float plane[4] = {1, 2, 3, 4};
    ASSERT_EQ(o.device->SetClipPlane(0, plane), D3D_OK);
    float back[4] = {};
    ASSERT_EQ(o.device->GetClipPlane(0, back), D3D_OK);
    EXPECT_EQ(std::memcmp(plane, back, sizeof plane), 0);
    // The device keeps 32 planes, more than the 8 its caps report (Wine's
    // departure from the documented limit, which the double shares); 32 and
    // above are refused.
    EXPECT_EQ(o.device->SetClipPlane(8, plane), D3D_OK);
    // 31 is the last index accepted and 32 the first refused. The planes, the world transform and
    // light 3 are left set on the device, so a later check on the same device must not count on
    // their defaults.
    EXPECT_EQ(o.device->SetClipPlane(31, plane), D3D_OK);
    EXPECT_LT(o.device->SetClipPlane(32, plane), 0);
    // Read as a signed number this index is -1, so a limit test done on signed values would let it
    // through.
    EXPECT_LT(o.device->SetClipPlane(0xFFFFFFFF, plane), 0);
}

void BltStretchesByWholePixels(const Dx7Objects& o) {
    IDirectDrawSurface7* src = Make(o, kPlain, 2, 1);
    IDirectDrawSurface7* dst = Make(o, kPlain, 4, 2);
    ASSERT_TRUE(src && dst);
    Write(src, {0x111111, 0x222222});
    EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // A 2x1 source onto 4x2 makes each source pixel a block of 2x2. No mixed colours may appear
    // between them: the stretch repeats pixels and does not blend.
    EXPECT_EQ(Read(dst),
              (std::vector<uint32_t>{0x111111, 0x111111, 0x222222, 0x222222, 0x111111, 0x111111, 0x222222, 0x222222}));
    EXPECT_EQ(src->Release(), 0u);
    EXPECT_EQ(dst->Release(), 0u);
}

void DcsComeFromRgbSurfacesOnly(const Dx7Objects& o) {
    IDirectDrawSurface7* rgb = Make(o, kPlain, 4, 4);
    ASSERT_NE(rgb, nullptr);
    HDC dc = nullptr;
    ASSERT_EQ(rgb->GetDC(&dc), DD_OK);
    EXPECT_NE(dc, nullptr);
    // The DC has to go back before the surface is released, as it keeps the surface busy while it
    // is out.
    EXPECT_EQ(rgb->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(rgb->Release(), 0u);

    HDC none = nullptr;
    // Neither a depth buffer nor, below, a block-compressed texture has pixels that GDI could draw
    // on, so both are refused with the same code.
    EXPECT_EQ(o.depthBuffer->GetDC(&none), DDERR_CANTCREATEDC);
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                    DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    desc.dwWidth = desc.dwHeight = 8;
    desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    desc.ddpfPixelFormat.dwFourCC = MakeFourCC('D', 'X', 'T', '1');
    IDirectDrawSurface7* dxt = nullptr;
    ASSERT_EQ(o.directDraw->CreateSurface(&desc, &dxt, nullptr), DD_OK);
    EXPECT_EQ(dxt->GetDC(&none), DDERR_CANTCREATEDC);
    EXPECT_EQ(dxt->Release(), 0u);
}

void ASurfaceIsAttachedOnce(const Dx7Objects& o) {
    IDirectDrawSurface7* target = Make(o, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 16, 16);
    ASSERT_NE(target, nullptr);
    // The same size as the target, so that size cannot be the reason why the second attach fails.
    IDirectDrawSurface7* depth = DepthLikeTheDevices(o, 16);
    ASSERT_NE(depth, nullptr);
    ASSERT_EQ(target->AddAttachedSurface(depth), DD_OK);
    EXPECT_LT(target->AddAttachedSurface(depth), 0);
    // The refused second attach must not have added a reference: the count stays at this
    // function's one and the target's one. A third would survive the target and show in the last
    // Release.
    EXPECT_EQ(Refs(depth), 2u);
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(depth->Release(), 0u);
}

void ADepthBufferNeedsItsFormat(const Dx7Objects& o) {
    DDSURFACEDESC2 desc;
    // DDSD_PIXELFORMAT is left out on purpose. Other surfaces then take the display's format, as
    // CreateSurfaceFillsInFormatAndMemory holds, but that is a colour format and no use for depth.
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY);
    desc.dwWidth = desc.dwHeight = 16;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_LT(o.directDraw->CreateSurface(&desc, &s, nullptr), 0);
    EXPECT_EQ(s, nullptr);
}

// DirectDraw's documentation says the call fails when two attachments match;
// Wine returns the newer one, and so does the double.
void OfTwoMatchingAttachmentsTheNewerIsFound(const Dx7Objects& o) {
    IDirectDrawSurface7* target = Make(o, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 16, 16);
    ASSERT_NE(target, nullptr);
    // Two depth buffers alike in everything but their order of attachment, so the caps match both
    // and only the order can decide.
    IDirectDrawSurface7* older = DepthLikeTheDevices(o, 16);
    IDirectDrawSurface7* newer = DepthLikeTheDevices(o, 16);
    ASSERT_TRUE(older && newer);
    EXPECT_EQ(target->AddAttachedSurface(older), DD_OK);
    EXPECT_EQ(target->AddAttachedSurface(newer), DD_OK);
    DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* found = nullptr;
    ASSERT_EQ(target->GetAttachedSurface(&caps, &found), DD_OK);
    EXPECT_EQ(found, newer);
    // The search's reference has to go before the counting at the end: once the target has given
    // back its two, each depth buffer must be left with this function's reference alone.
    found->Release();
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(older->Release(), 0u);
    EXPECT_EQ(newer->Release(), 0u);
}

// The display's pixel format, as GetDisplayMode reports it.
DDPIXELFORMAT DisplayFormat(const Dx7Objects& o) {
    DDSURFACEDESC2 mode;
    InitSurfaceDesc(mode, 0, 0);
    // GetDisplayMode also needs a description with its dwSize prepared. The format is asked for
    // instead of assumed, because the display's depth belongs to the machine the check runs on.
    EXPECT_EQ(o.directDraw->lpVtbl->GetDisplayMode(o.directDraw, &mode), DD_OK);
    EXPECT_TRUE(mode.dwFlags & DDSD_PIXELFORMAT);
    return mode.ddpfPixelFormat;
}

void TheHostsSurfacesDescribeThemselves(const Dx7Objects& o) {
    struct Case {
        const char* name;
        IDirectDrawSurface7* surface;
        // The format's fields are unions, so one set of numbers describes both surfaces. For a
        // depth format dwRGBBitCount is the depth in bits, and the red, green and blue masks are
        // the stencil bit count, the depth mask and the stencil mask: 16, 0, 0xFFFF and 0 for D16.
        DWORD caps, formatFlags, bits, mask0, mask1, mask2;
    };
    // The host's render target is made in the display's format.
    const DDPIXELFORMAT display = DisplayFormat(o);
    const Case cases[] = {
        {"render target", o.renderTarget,
         DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, DDPF_RGB,
         display.dwRGBBitCount, display.dwRBitMask, display.dwGBitMask, display.dwBBitMask},
        {"depth buffer", o.depthBuffer, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, DDPF_ZBUFFER, 16,
         0, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DDSURFACEDESC2 desc;
        InitSurfaceDesc(desc, 0, 0);
        ASSERT_EQ(c.surface->GetSurfaceDesc(&desc), DD_OK);
        EXPECT_EQ(desc.dwWidth, 256u);
        EXPECT_EQ(desc.dwHeight, 256u);
        const DWORD must = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
        // The flags are held as a minimum, since a description may name further fields. The caps
        // below are held exactly, so a stray caps bit fails.
        EXPECT_EQ(desc.dwFlags & must, must);
        EXPECT_EQ(desc.ddsCaps.dwCaps, c.caps);
        EXPECT_EQ(desc.ddpfPixelFormat.dwFlags, c.formatFlags);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, c.bits);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, c.mask0);
        EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, c.mask1);
        EXPECT_EQ(desc.ddpfPixelFormat.dwBBitMask, c.mask2);
        DDSCAPS2 caps{};
        ASSERT_EQ(c.surface->GetCaps(&caps), DD_OK);
        EXPECT_EQ(caps.dwCaps, c.caps);
        DDPIXELFORMAT format{};
        format.dwSize = sizeof format;
        ASSERT_EQ(c.surface->GetPixelFormat(&format), DD_OK);
        // The format is reported in two places, and they must agree byte for byte, dwSize
        // included.
        EXPECT_EQ(std::memcmp(&format, &desc.ddpfPixelFormat, sizeof format), 0);
    }
}

void OnlyA3DSurfaceBecomesTheRenderTarget(const Dx7Objects& o) {
    constexpr HRESULT DDERR_INVALIDCAPS = static_cast<HRESULT>(0x88760064u);
    IDirectDrawSurface7* texture = Make(o, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 64, 64);
    IDirectDrawSurface7* plain = Make(o, kPlain, 64, 64);
    ASSERT_TRUE(texture && plain);
    // The texture is in video memory and still refused: what it lacks is DDSCAPS_3DDEVICE. The
    // plain surface and the depth buffer lack it too, and all three give the same code.
    EXPECT_EQ(o.device->SetRenderTarget(texture, 0), DDERR_INVALIDCAPS);
    EXPECT_EQ(o.device->SetRenderTarget(plain, 0), DDERR_INVALIDCAPS);
    EXPECT_EQ(o.device->SetRenderTarget(o.depthBuffer, 0), DDERR_INVALIDCAPS);
    // Not asked: a null target, which crashes Wine's device (the double
    // refuses it with DDERR_INVALIDPARAMS).
    IDirectDrawSurface7* target = nullptr;
    // Three refusals later the device must still have its old target. GetRenderTarget adds a
    // reference, which is given back two lines down.
    ASSERT_EQ(o.device->GetRenderTarget(&target), D3D_OK);
    EXPECT_EQ(target, o.renderTarget) << "a refused target changes nothing";
    target->Release();
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(plain->Release(), 0u);
}

void CreateSurfaceFillsInFormatAndMemory(const Dx7Objects& o) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_TEXTURE);
    desc.dwWidth = desc.dwHeight = 8;
    IDirectDrawSurface7* s = nullptr;
    ASSERT_EQ(o.directDraw->CreateSurface(&desc, &s, nullptr), DD_OK);
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    ASSERT_EQ(s->GetPixelFormat(&format), DD_OK);
    const DDPIXELFORMAT display = DisplayFormat(o);
    EXPECT_EQ(format.dwFlags, DDPF_RGB) << "the display's format";
    EXPECT_EQ(format.dwRGBBitCount, display.dwRGBBitCount);
    EXPECT_EQ(format.dwRBitMask, display.dwRBitMask);
    DDSCAPS2 caps{};
    ASSERT_EQ(s->GetCaps(&caps), DD_OK);
    // The request named a texture and nothing else. The memory caps are DirectDraw's report of
    // where it put the surface: video memory, and local video memory within that.
    EXPECT_EQ(caps.dwCaps, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
    EXPECT_EQ(s->Release(), 0u);

    IDirectDrawSurface7* aggregated = nullptr;
    // Any non-null outer object makes this a request for aggregation, which is refused before a
    // surface is made. The DirectDraw object serves only as a valid pointer to pass.
    EXPECT_EQ(o.directDraw->CreateSurface(&desc, &aggregated, reinterpret_cast<IUnknown*>(o.directDraw)),
              static_cast<HRESULT>(0x80040110u))
        << "CLASS_E_NOAGGREGATION";
    EXPECT_EQ(aggregated, nullptr);
}

// A description whose dwSize is not that of a DDSURFACEDESC2 is refused, so a
// caller that forgets to prepare one cannot pass on the double either.
void GetSurfaceDescNeedsAPreparedDescription(const Dx7Objects& o) {
    // A size left at 0, the 108 bytes of the older DDSURFACEDESC, and one byte to either side of
    // the 124 of a DDSURFACEDESC2. The size has to match exactly; being large enough is not
    // enough.
    for (DWORD size : {0u, 108u, 123u, 125u}) {
        SCOPED_TRACE(size);
        DDSURFACEDESC2 desc;
        InitSurfaceDesc(desc, 0, 0);
        desc.dwSize = size;
        EXPECT_EQ(o.renderTarget->GetSurfaceDesc(&desc), DDERR_INVALIDPARAMS);
        EXPECT_EQ(desc.dwWidth, 0u) << "nothing written";
    }
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, 0, 0);
    // The same call with the right size goes through, so the refusals above were due to dwSize
    // alone.
    EXPECT_EQ(o.renderTarget->GetSurfaceDesc(&desc), DD_OK);
}

// Lock hands out the pixel address and the pitch, but unlike the
// documentation's description neither Windows (ddraw7.c, dsurface.c
// CompressedTest) nor Wine sets DDSD_LPSURFACE in dwFlags.
void LockGivesThePixelAddressWithoutItsFlag(const Dx7Objects& o) {
    IDirectDrawSurface7* s = Make(o, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 8, 8);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, 0, 0);
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    EXPECT_NE(desc.lpSurface, nullptr);
    EXPECT_EQ(desc.dwFlags & DDSD_LPSURFACE, 0u);
    // These fields are announced by their flags, so a caller may test the flags for them. For the
    // pixel address it has to look at lpSurface itself.
    const DWORD must = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    EXPECT_EQ(desc.dwFlags & must, must);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Release(), 0u);
}

// Blt, like BltFast, refuses to copy onto or from a locked surface. (A colour
// fill onto a locked surface is not asked: Wine's goes through and fills,
// where DirectDraw's documentation has it refused; the double refuses it.)
void BltRefusesALockedSurface(const Dx7Objects& o) {
    IDirectDrawSurface7* locked = Make(o, kPlain, 4, 4);
    IDirectDrawSurface7* other = Make(o, kPlain, 4, 4);
    ASSERT_TRUE(locked && other);
    // Each surface has a colour of its own, so a copy in either direction would show in the
    // pictures compared at the end.
    Fill(locked, 0x102030);
    Fill(other, 0x405060);
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, 0, 0);
    ASSERT_EQ(locked->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(locked->Blt(nullptr, other, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(other->Blt(nullptr, locked, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(other->BltFast(0, 0, locked, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
    // The unlock must come before the comparisons, because Read locks the surface itself and would
    // be refused.
    ASSERT_EQ(locked->Unlock(nullptr), DD_OK);
    EXPECT_EQ(Read(locked), std::vector<uint32_t>(16, 0x102030)) << "the refused copy changed nothing";
    EXPECT_EQ(Read(other), std::vector<uint32_t>(16, 0x405060));
    EXPECT_EQ(locked->Release(), 0u);
    EXPECT_EQ(other->Release(), 0u);
}

// A count without rectangles clears the whole target, as a count of 0 does
// (DirectX's documentation asks for 0; Wine ignores the count).
void ClearWithACountButNoRectangles(const Dx7Objects& o) {
    // Only the acceptance of the two calls is held here, not the pixels they leave. The second one
    // adds the depth buffer to what is cleared.
    EXPECT_EQ(o.device->Clear(1, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(o.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
}

void GetLightEnableOfALightNeverSet(const Dx7Objects& o) {
    // 7 is neither of the two values the call would write, so it shows whether the output was
    // touched.
    BOOL on = 7;
    // Light 5 must not have been enabled or disabled before on this device. The LightEnable below
    // makes it known to the device, so this answer can be had only once from the same device.
    EXPECT_EQ(o.device->lpVtbl->GetLightEnable(o.device, 5, &on), DDERR_INVALIDPARAMS);
    EXPECT_EQ(on, 7) << "nothing written";
    // Turning off a light that was never on still counts as setting it. From then on the question
    // is answered with 0 instead of refused.
    ASSERT_EQ(o.device->LightEnable(5, 0), D3D_OK);
    EXPECT_EQ(o.device->lpVtbl->GetLightEnable(o.device, 5, &on), D3D_OK);
    EXPECT_EQ(on, 0);
}

// ---------------------------------------------------------------- answers Wine's tests record on Windows

constexpr HRESULT DDERR_INVALIDCAPS = static_cast<HRESULT>(0x88760064u);
constexpr HRESULT DDERR_NOTEXTUREHW = static_cast<HRESULT>(0x8876014Au);

// A DXT surface is whole 4×4 blocks (ddraw7.c test_surface_desc).
void ADxtTextureOffTheFourPixelGridIsRefused(const Dx7Objects& o) {
    // A width off the grid, a height off the grid, and a surface smaller than one block. 12x4 is 3
    // blocks by 1 and is made, which shows that the rule is a multiple of 4 and not a power of
    // two.
    const struct {
        DWORD width, height;
        HRESULT result;
    } rows[] = {{6, 8, DDERR_INVALIDPARAMS}, {8, 6, DDERR_INVALIDPARAMS}, {2, 2, DDERR_INVALIDPARAMS},
                {12, 4, DD_OK}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        DDSURFACEDESC2 desc;
        InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                        DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
        desc.dwWidth = row.width;
        desc.dwHeight = row.height;
        desc.ddpfPixelFormat = Dxt1();
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(Hex(o.directDraw->CreateSurface(&desc, &s, nullptr)), Hex(row.result));
        if (s) {
            EXPECT_EQ(s->Release(), 0u);
        }
    }
}

// Face bits are a cube map's: without DDSCAPS2_CUBEMAP the caps are refused
// (dsurface.c).
void FaceBitsWithoutACubeMapAreRefused(const Dx7Objects& o) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                    DDSCAPS_TEXTURE | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY);
    // Two face bits and no DDSCAPS2_CUBEMAP. Size and format are sound, so the code must come from
    // the caps.
    desc.ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP_POSITIVEX | DDSCAPS2_CUBEMAP_NEGATIVEY;
    desc.dwWidth = desc.dwHeight = 8;
    desc.ddpfPixelFormat = X8R8G8B8();
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(Hex(o.directDraw->CreateSurface(&desc, &s, nullptr)), Hex(DDERR_INVALIDCAPS));
    EXPECT_EQ(s, nullptr);
}

// No DC comes from an R3G3B2, L8 or A8L8 surface, nor on Windows from a P8
// one outside an 8-bit display mode (Wine gives one); no lock while a DC is
// out; a DC is given while the surface is locked (ddraw7.c test_getdc).
void DcsAndLocksOfOneSurface(const Dx7Objects& o) {
    const struct {
        const char* name;
        DDPIXELFORMAT format;
        bool wineGivesOne;
    } formats[] = {{"R3G3B2", format::R3G3B2(), false},
                   {"P8", format::P8(), true},
                   {"L8", format::L8(), false},
                   {"A8L8", format::A8L8(), false}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        IDirectDrawSurface7* s = nullptr;
        // System memory is tried first and a managed texture second; the first surface that can be
        // made is the one asked for a DC.
        for (DWORD caps : {DWORD{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY}, DWORD{DDSCAPS_TEXTURE}}) {
            DDSURFACEDESC2 desc;
            InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, caps);
            desc.dwWidth = desc.dwHeight = 16;
            desc.ddpfPixelFormat = f.format;
            // As ddraw7.c does: a managed texture where no plain surface is made.
            if (caps == DDSCAPS_TEXTURE) desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
            if (o.directDraw->CreateSurface(&desc, &s, nullptr) == DD_OK) break;
            // A failed attempt is marked by null, so that the test after the loop sees it even if
            // the last call left something else in `s`.
            s = nullptr;
        }
        if (s == nullptr) continue;  // no surface of the format to ask
        // A non-null start that is no real DC. When GetDC refuses it must write null over it, so a
        // caller that looks at the handle alone does not go on to draw with it.
        HDC dc = reinterpret_cast<HDC>(uintptr_t(0x1234));
        const HRESULT hr = s->GetDC(&dc);
        // Only success or failure is compared, as bool, because the refusal's code is not the
        // point. The formats where wineGivesOne is false are refused on both platforms.
        ExpectEachPlatformsAnswer(o, hr >= 0, false, f.wineGivesOne, "ddraw7.c test_getdc");
        if (hr >= 0) {
            EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
        } else {
            EXPECT_EQ(dc, nullptr);
        }
        EXPECT_EQ(s->Release(), 0u);
    }

    IDirectDrawSurface7* rgb = Make(o, kPlain, 16, 16);
    ASSERT_NE(rgb, nullptr);
    DDSURFACEDESC2 locked;
    InitSurfaceDesc(locked, 0, 0);
    HDC dc = nullptr;
    ASSERT_EQ(rgb->GetDC(&dc), DD_OK);
    // The rule is one-sided: a DC that is out blocks a lock, even one for reading, while a lock
    // does not block a DC, as the second half shows.
    EXPECT_EQ(Hex(rgb->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)), Hex(DDERR_SURFACEBUSY));
    ASSERT_EQ(rgb->ReleaseDC(dc), DD_OK);
    ASSERT_EQ(rgb->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    ASSERT_EQ(rgb->GetDC(&dc), DD_OK) << "a DC while locked";
    // Taken in the order lock, DC, and given back in reverse, so that each call is made in a state
    // where it is allowed.
    EXPECT_EQ(rgb->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(rgb->Unlock(nullptr), DD_OK);
    EXPECT_EQ(rgb->Release(), 0u);
}

// A Blt between 16-bit formats whose colour masks differ converts each pixel,
// an alpha the source lacks becoming opaque (ddraw7.c
// test_surface_format_conversion_alpha, video-memory textures).
void BltsBetween16BitFormatsConvert(const Dx7Objects& o) {
    constexpr DWORD kTexture = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY;
    const std::vector<uint16_t> r5g6b5 = {0x07E0, 0x001F, 0x001F, 0x001F, 0x001F, 0x07E0, 0x001F, 0x001F,
                                          0x07E0, 0x001F, 0x07E0, 0x001F, 0x07E0, 0x001F, 0x001F, 0x07E0};
    std::vector<uint16_t> a1r5g5b5;
    // Full green is 0x07E0 with six bits and 0x03E0 with five; with the opaque alpha bit 0x8000 it
    // becomes 0x83E0. Blue stays 0x001F and becomes 0x801F.
    for (uint16_t p : r5g6b5) a1r5g5b5.push_back(p == 0x07E0 ? 0x83E0 : 0x801F);
    const struct {
        const char* what;
        DDPIXELFORMAT from, to;
        const std::vector<uint16_t>&source, &landed;
    } rows[] = {{"R5G6B5 onto A1R5G5B5", format::R5G6B5(), format::A1R5G5B5(), r5g6b5, a1r5g5b5},
                {"A1R5G5B5 onto R5G6B5", format::A1R5G5B5(), format::R5G6B5(), a1r5g5b5, r5g6b5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        IDirectDrawSurface7* from = MakeIn(o.directDraw, kTexture, 4, 4, row.from);
        IDirectDrawSurface7* to = MakeIn(o.directDraw, kTexture, 4, 4, row.to);
        ASSERT_TRUE(from && to);
        WriteWords<uint16_t>(from, row.source);
        ASSERT_EQ(to->Blt(nullptr, from, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(Words<uint16_t>(to), row.landed);
        EXPECT_EQ(from->Release(), 0u);
        EXPECT_EQ(to->Release(), 0u);
    }
}

// ---------------------------------------------------------------- where Windows answers otherwise

constexpr HRESULT DDERR_CANNOTATTACHSURFACE = static_cast<HRESULT>(0x8876000Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);

// Both platforms attach a depth buffer of the surface's size; of another
// size, only Wine does.
void ADepthBufferOfAnotherSizeIsNotAttached(const Dx7Objects& o) {
    IDirectDrawSurface7* target = Make(o, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 64, 64);
    ASSERT_NE(target, nullptr);
    // Too small, too large and equal, in that order, all against the same 64x64 target.
    for (DWORD size : {32u, 128u, 64u}) {
        SCOPED_TRACE(size);
        IDirectDrawSurface7* depth = DepthLikeTheDevices(o, size);
        ASSERT_NE(depth, nullptr);
        HRESULT hr = target->AddAttachedSurface(depth);
        if (size == 64) {
            EXPECT_EQ(Hex(hr), Hex(DD_OK));
        } else {
            ExpectEachPlatformsResult(o, hr, DDERR_CANNOTATTACHSURFACE, DD_OK, "ddraw7.c test_surface_attachment");
        }
        // Where the attach succeeded it is undone before the next size is tried. Otherwise the
        // target would hold the depth buffer, and the Release below would return 1.
        if (hr == DD_OK) {
            EXPECT_EQ(target->lpVtbl->DeleteAttachedSurface(target, 0, depth), DD_OK);
        }
        EXPECT_EQ(depth->Release(), 0u);
    }
    EXPECT_EQ(target->Release(), 0u);
}

void AColourFillOfADxtSurface(const Dx7Objects& o) {
    IDirectDrawSurface7* dxt = MakeIn(o.directDraw, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 8, 8, Dxt1());
    ASSERT_NE(dxt, nullptr);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0;
    // One whole 4x4 block, so the rectangle lies on the grid and its alignment cannot be the
    // reason for a refusal.
    RECT part{0, 0, 4, 4};
    // The whole surface and the part must be answered alike. The cast gives the null pointer the
    // type RECT*, without which the list's element type could not be deduced.
    for (RECT* rect : {static_cast<RECT*>(nullptr), &part})
        ExpectEachPlatformsResult(o, dxt->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), E_NOTIMPL,
                                  DDERR_INVALIDPARAMS, "ddraw7.c test_color_fill");
    EXPECT_EQ(dxt->Release(), 0u);
}

// A whole DXT surface takes a blit on both; rectangles off the 4-pixel grid
// of one larger than a block only Windows takes.
void DxtBlitsOffTheFourPixelGrid(const Dx7Objects& o) {
    IDirectDrawSurface7* rgb = Make(o, kPlain, 4, 4);
    IDirectDrawSurface7* dxt = MakeIn(o.directDraw, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 4, 4, Dxt1());
    ASSERT_TRUE(rgb && dxt);
    Fill(rgb, 0x0000FF);
    EXPECT_EQ(Hex(dxt->Blt(nullptr, rgb, nullptr, DDBLT_WAIT, nullptr)), Hex(DD_OK)) << "the whole surface";
    // Each rectangle covers a quarter of the surface's only block, so it cannot be copied by
    // moving whole blocks. Source and destination rectangles are the same, which leaves stretching
    // out of it.
    RECT topLeft{0, 0, 2, 2};
    RECT bottomRight{2, 2, 4, 4};
    for (RECT* r : {&topLeft, &bottomRight}) {
        SCOPED_TRACE(r->left);
        // Only the result is compared. What the compression makes of the pixels is not looked at.
        ExpectEachPlatformsResult(o, dxt->Blt(r, rgb, r, DDBLT_WAIT, nullptr), DD_OK, D3DERR_INVALIDCALL,
                                  "ddraw7.c test_compressed_surface_stretch");
    }
    EXPECT_EQ(rgb->Release(), 0u);
    EXPECT_EQ(dxt->Release(), 0u);
}

// Windows copies the X bit of X1R5G5B5 as the alpha of A1R5G5B5 (here 0,
// transparent); Wine sets the alpha.
void X1R5G5B5OntoA1R5G5B5KeepsTheXBit(const Dx7Objects& o) {
    constexpr DWORD kTexture = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    // The two formats differ in the alpha mask alone: bit 15 belongs to no channel in x1 and is
    // the alpha in a1.
    IDirectDrawSurface7* x1 = MakeIn(o.directDraw, kTexture, 4, 4, Rgb16(0x7C00, 0x03E0, 0x001F, 0));
    IDirectDrawSurface7* a1 = MakeIn(o.directDraw, kTexture, 4, 4, Rgb16(0x7C00, 0x03E0, 0x001F, 0x8000));
    ASSERT_TRUE(x1 && a1);
    WriteWords<uint16_t>(x1, std::vector<uint16_t>(16, 0x03E0));  // green, X bit 0
    ASSERT_EQ(a1->Blt(nullptr, x1, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // The pixel 0x03E0 either keeps its top bit at 0 and arrives unchanged, or arrives with the
    // alpha set as 0x83E0. A program that relies on one of them sees a transparent or an opaque
    // picture.
    ExpectEachPlatformsAnswer(o, Words<uint16_t>(a1), std::vector<uint16_t>(16, 0x03E0),
                              std::vector<uint16_t>(16, 0x83E0), "ddraw7.c test_surface_format_conversion_alpha");
    EXPECT_EQ(x1->Release(), 0u);
    EXPECT_EQ(a1->Release(), 0u);
}

// A Blt from a system-memory surface of another DirectDraw object: Windows
// copies one of the same format; with a format conversion both refuse.
void ABltBetweenTwoDirectDrawObjects(const Dx7Objects& o) {
    // `same` and `other` belong to the second DirectDraw object. The first has the format of
    // `ours`, the second is X1R5G5B5, so copying it would need a conversion.
    IDirectDrawSurface7* ours = Make(o, kPlain, 16, 16);
    IDirectDrawSurface7* same = MakeIn(o.otherDirectDraw, kPlain, 16, 16, X8R8G8B8());
    IDirectDrawSurface7* other = MakeIn(o.otherDirectDraw, kPlain, 16, 16, Rgb16(0x7C00, 0x03E0, 0x001F, 0));
    ASSERT_TRUE(ours && same && other);
    Fill(ours, 0x000000);
    Fill(same, 0x0000FF);
    ExpectEachPlatformsResult(o, ours->Blt(nullptr, same, nullptr, DDBLT_WAIT, nullptr), DD_OK, E_NOTIMPL,
                              "ddraw7.c test_cross_device_blt");
    // Pixel (8, 8), element 8 * 16 + 8 = 136, tells whether the copy took place: 0x0000FF if it
    // did, and the 0 of the earlier fill if it was refused.
    ExpectEachPlatformsAnswer(o, Read(ours)[8 * 16 + 8], 0x0000FFu, 0x000000u, "ddraw7.c test_cross_device_blt");
    EXPECT_EQ(Hex(ours->Blt(nullptr, other, nullptr, DDBLT_WAIT, nullptr)), Hex(E_NOTIMPL)) << "a conversion";
    EXPECT_EQ(ours->Release(), 0u);
    EXPECT_EQ(same->Release(), 0u);
    EXPECT_EQ(other->Release(), 0u);
}

// ---------------------------------------------------------------- where Windows drivers differ

// GetDC on the four formats that Windows Vista and later refuse; a refused
// DC comes back null on every platform.
void DcsOfTheFormatsVistaRefuses(const Dx7Objects& o) {
    // X8R8G8B8 with red and blue changing places; green stays in the middle byte. The second
    // format adds an alpha in the top byte that is unused in the first.
    DDPIXELFORMAT abgr = X8R8G8B8();
    abgr.dwRBitMask = 0x0000FF;
    abgr.dwBBitMask = 0xFF0000;
    DDPIXELFORMAT abgrAlpha = abgr;
    abgrAlpha.dwFlags |= DDPF_ALPHAPIXELS;
    abgrAlpha.dwRGBAlphaBitMask = 0xFF000000;
    const struct {
        const char* name;
        DDPIXELFORMAT format;
    } formats[] = {{"A4R4G4B4", Rgb16(0x0F00, 0x00F0, 0x000F, 0xF000)},
                   {"X4R4G4B4", Rgb16(0x0F00, 0x00F0, 0x000F, 0)},
                   {"A8B8G8R8", abgrAlpha},
                   {"X8B8G8R8", abgr}};
    constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091u);
    // The expected answer belongs to the driver being checked or imitated, not to the platform as
    // such, so one value decides for all four formats.
    const bool refused = o.driver.formatDc == FormatDc::kRefused;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        DDSURFACEDESC2 desc;
        InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                        DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
        desc.dwWidth = desc.dwHeight = 16;
        desc.ddpfPixelFormat = f.format;
        IDirectDrawSurface7* s = nullptr;
        HRESULT made = o.directDraw->CreateSurface(&desc, &s, nullptr);
        // Wine makes no surface of the two ABGR formats, so there is no DC to
        // ask it for.
        if (o.wine && made == DDERR_INVALIDPIXELFORMAT && f.format.dwRBitMask == 0xFF) continue;
        ASSERT_EQ(Hex(made), Hex(DD_OK));
        // Starts as a non-null value, so that a refusal has to write the null expected further
        // down.
        HDC dc = reinterpret_cast<HDC>(uintptr_t(0x1234));
        HRESULT hr = s->GetDC(&dc);
        EXPECT_EQ(Hex(hr), Hex(refused ? DDERR_CANTCREATEDC : DD_OK)) << "ddraw7.c test_getdc";
        if (hr == DD_OK) {
            EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
        } else {
            EXPECT_EQ(dc, nullptr);
        }
        EXPECT_EQ(s->Release(), 0u);
    }
}

// A DXT texture asked for in video memory is made or refused as the driver
// has it; asked for without a memory caps or in system memory it is made.
void DxtTexturesInVideoMemory(const Dx7Objects& o) {
    const HRESULT refusal = VidmemDxtRefusal(o.driver.vidmemDxt);
    const struct {
        const char* where;
        DWORD caps, caps2;
        HRESULT result;
    } rows[] = {{"video memory", DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 0, refusal},
                {"no memory caps", DDSCAPS_TEXTURE, 0, DD_OK},
                {"system memory", DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 0, DD_OK},
                {"managed", DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE,
                 refusal == DDERR_NOTEXTUREHW ? DDERR_NOTEXTUREHW : DD_OK}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        DDSURFACEDESC2 desc;
        InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, row.caps);
        desc.ddsCaps.dwCaps2 = row.caps2;
        desc.dwWidth = desc.dwHeight = 128;
        desc.ddpfPixelFormat = Dxt1();
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(Hex(o.directDraw->CreateSurface(&desc, &s, nullptr)), Hex(row.result)) << "dsurface.c CompressedTest";
        // A refused request must leave the pointer null; a made surface is released below, where
        // the count has to reach 0.
        if (row.result != DD_OK) {
            EXPECT_EQ(s, nullptr);
        }
        if (s) {
            EXPECT_EQ(s->Release(), 0u);
        }
    }
}

// A source-keyed Blt and BltFast of X8R8G8B8 pixels whose X byte is not 0:
// each driver's answer, as ddraw7.c test_ck_operation records it.
void ColourKeysOfX8R8G8B8Pixels(const Dx7Objects& o) {
    // The recorded case brings its own key, source pixels, background and expected result, so this
    // function holds no colours itself and works the same for each kind of driver.
    const KeyedX8Case c = KeyedX8Recorded(o.driver.keyedX8);
    IDirectDrawSurface7* src = Make(o, kPlain, 4, 1);
    IDirectDrawSurface7* dst = Make(o, kPlain, 4, 1);
    ASSERT_TRUE(src && dst);
    DDCOLORKEY key = c.key;
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    WriteWords<uint32_t>(src, c.source);
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "BltFast" : "Blt");
        // The background is written anew for each round. Otherwise BltFast could skip a pixel and
        // still show the right one, left there by the Blt before it.
        WriteWords<uint32_t>(dst, std::vector<uint32_t>(4, c.background));
        HRESULT hr = fast ? dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY)
                          : dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRC, nullptr);
        ASSERT_EQ(hr, DD_OK);
        // Compared as whole words and not with Read, because the X byte, which Read masks away, is
        // what the drivers disagree about.
        EXPECT_EQ(Words<uint32_t>(dst), c.landed);
    }
    EXPECT_EQ(src->Release(), 0u);
    EXPECT_EQ(dst->Release(), 0u);
}

// The pitch a depth buffer's description reports, as the driver has it
// (d3d.c enum_z_fmt_cb); its lock reports the rows as they are, and the
// description read back makes a depth buffer again, its pitch ignored
// (ddraw7.c test_create_surface_pitch).
void ADepthBuffersPitch(const Dx7Objects& o) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, 0, 0);
    ASSERT_EQ(o.depthBuffer->GetSurfaceDesc(&desc), DD_OK);
    // A row is 512 bytes. The description may report that number, 0, or 512 + 128 = 640, depending
    // on the driver.
    const LONG rows = 256 * 2;  // the device's 256 × 256 D16
    LONG reported = rows;
    if (o.driver.depthPitch == DepthPitch::kZero) reported = 0;
    if (o.driver.depthPitch == DepthPitch::kPadded128) reported = rows + 128;
    EXPECT_EQ(desc.lPitch, reported);
    DDSURFACEDESC2 locked;
    InitSurfaceDesc(locked, 0, 0);
    ASSERT_EQ(o.depthBuffer->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    // The lock must give a pitch that covers a row even when the description reports 0, so code
    // that walks the rows has to take its pitch from the lock.
    EXPECT_GE(locked.lPitch, rows);
    EXPECT_NE(locked.lpSurface, nullptr);
    ASSERT_EQ(o.depthBuffer->Unlock(nullptr), DD_OK);

    IDirectDrawSurface7* again = nullptr;
    // The description goes back in just as it was read, reported pitch included. A pitch of 0 or
    // 640 must neither cause a refusal nor change the new surface, which reports what the driver's
    // rule gives.
    ASSERT_EQ(o.directDraw->CreateSurface(&desc, &again, nullptr), DD_OK);
    DDSURFACEDESC2 made;
    InitSurfaceDesc(made, 0, 0);
    ASSERT_EQ(again->GetSurfaceDesc(&made), DD_OK);
    EXPECT_EQ(made.lPitch, reported);
    EXPECT_EQ(made.dwWidth, 256u);
    EXPECT_EQ(again->Release(), 0u);
}

// A 24-bit depth buffer takes 4 bytes a pixel, and the zero pitch some
// drivers report covers it as any other depth format (d3d.c enum_z_fmt_cb).
void A24BitDepthBufferIsPadded(const Dx7Objects& o) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_ZBUFFER);
    desc.dwWidth = desc.dwHeight = 64;
    desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    desc.ddpfPixelFormat.dwZBufferBitDepth = 24;
    desc.ddpfPixelFormat.dwZBitMask = 0x00FFFFFF;
    IDirectDrawSurface7* depth = nullptr;
    ASSERT_EQ(o.directDraw->CreateSurface(&desc, &depth, nullptr), DD_OK);
    DDSURFACEDESC2 got;
    InitSurfaceDesc(got, 0, 0);
    ASSERT_EQ(depth->GetSurfaceDesc(&got), DD_OK);
    // 64 pixels of 4 bytes make a row of 256 bytes, where three bytes a pixel would give 192.
    // ReportedDepthPitch then turns the row into what this driver's descriptions say.
    EXPECT_EQ(got.lPitch, ReportedDepthPitch(o.driver.depthPitch, 64 * 4));
    EXPECT_EQ(depth->Release(), 0u);
}

}  // namespace

// The only way to the checks, which are private to this file: one that is written but not entered
// here is not run. The table is built on the first call and lives until the program ends, so the
// reference may be kept. Each name is typed by hand beside its function and has to be changed
// along with it.
const std::vector<ContractCheck>& Dx7ContractChecks() {
    static const std::vector<ContractCheck> checks = {
        {"GetRenderTargetAddsAReference", &GetRenderTargetAddsAReference},
        {"TheDepthBufferIsFoundWithAReference", &TheDepthBufferIsFoundWithAReference},
        {"StatesRoundTrip", &StatesRoundTrip},
        {"CapsAreWinesWordForWord", &CapsAreWinesWordForWord},
        {"MipChainsWalkDownToNotFound", &MipChainsWalkDownToNotFound},
        {"DepthFormatsInWinesOrder", &DepthFormatsInWinesOrder},
        {"LockedMemoryKeepsWhatIsWritten", &LockedMemoryKeepsWhatIsWritten},
        {"ColourKeysRoundTrip", &ColourKeysRoundTrip},
        {"AnAttachedSurfaceIsHeldByItsParent", &AnAttachedSurfaceIsHeldByItsParent},
        {"BltFastCopiesAndSkipsTheSourceKey", &BltFastCopiesAndSkipsTheSourceKey},
        {"BltColourFillsARectangle", &BltColourFillsARectangle},
        {"AKeyedBltNeedsTheSourcesKey", &AKeyedBltNeedsTheSourcesKey},
        {"EnumSurfacesListsTheNewestFirstWithAReference", &EnumSurfacesListsTheNewestFirstWithAReference},
        {"VertexBuffersLockTheirVertices", &VertexBuffersLockTheirVertices},
        {"SetRenderTargetMovesTheDevicesReference", &SetRenderTargetMovesTheDevicesReference},
        {"LockIsExclusiveUntilUnlock", &LockIsExclusiveUntilUnlock},
        {"APlainSurfaceHasNoMipLevel", &APlainSurfaceHasNoMipLevel},
        {"AMipCountOfZeroIsRefused", &AMipCountOfZeroIsRefused},
        {"BlockCompressedLevelsReportTheirLinearSize", &BlockCompressedLevelsReportTheirLinearSize},
        {"TextureFormatsInWinesOrder", &TextureFormatsInWinesOrder},
        {"ACubeMapsFacesHoldTheirOwnLevels", &ACubeMapsFacesHoldTheirOwnLevels},
        {"TransformsLightsAndClipPlanesAreKept", &TransformsLightsAndClipPlanesAreKept},
        {"BltStretchesByWholePixels", &BltStretchesByWholePixels},
        {"DcsComeFromRgbSurfacesOnly", &DcsComeFromRgbSurfacesOnly},
        {"ASurfaceIsAttachedOnce", &ASurfaceIsAttachedOnce},
        {"ADepthBufferNeedsItsFormat", &ADepthBufferNeedsItsFormat},
        {"OfTwoMatchingAttachmentsTheNewerIsFound", &OfTwoMatchingAttachmentsTheNewerIsFound},
        {"TheHostsSurfacesDescribeThemselves", &TheHostsSurfacesDescribeThemselves},
        {"OnlyA3DSurfaceBecomesTheRenderTarget", &OnlyA3DSurfaceBecomesTheRenderTarget},
        {"CreateSurfaceFillsInFormatAndMemory", &CreateSurfaceFillsInFormatAndMemory},
        {"GetSurfaceDescNeedsAPreparedDescription", &GetSurfaceDescNeedsAPreparedDescription},
        {"LockGivesThePixelAddressWithoutItsFlag", &LockGivesThePixelAddressWithoutItsFlag},
        {"BltRefusesALockedSurface", &BltRefusesALockedSurface},
        {"ClearWithACountButNoRectangles", &ClearWithACountButNoRectangles},
        {"GetLightEnableOfALightNeverSet", &GetLightEnableOfALightNeverSet},
        {"ADepthBufferOfAnotherSizeIsNotAttached", &ADepthBufferOfAnotherSizeIsNotAttached},
        {"AColourFillOfADxtSurface", &AColourFillOfADxtSurface},
        {"DxtBlitsOffTheFourPixelGrid", &DxtBlitsOffTheFourPixelGrid},
        {"X1R5G5B5OntoA1R5G5B5KeepsTheXBit", &X1R5G5B5OntoA1R5G5B5KeepsTheXBit},
        {"ABltBetweenTwoDirectDrawObjects", &ABltBetweenTwoDirectDrawObjects},
        {"DcsOfTheFormatsVistaRefuses", &DcsOfTheFormatsVistaRefuses},
        {"DxtTexturesInVideoMemory", &DxtTexturesInVideoMemory},
        {"ColourKeysOfX8R8G8B8Pixels", &ColourKeysOfX8R8G8B8Pixels},
        {"ADepthBuffersPitch", &ADepthBuffersPitch},
        {"A24BitDepthBufferIsPadded", &A24BitDepthBufferIsPadded},
        {"AVideoMemoryDxtLevelsLockSize", &AVideoMemoryDxtLevelsLockSize},
        {"ADxtTextureOffTheFourPixelGridIsRefused", &ADxtTextureOffTheFourPixelGridIsRefused},
        {"FaceBitsWithoutACubeMapAreRefused", &FaceBitsWithoutACubeMapAreRefused},
        {"DcsAndLocksOfOneSurface", &DcsAndLocksOfOneSurface},
        {"BltsBetween16BitFormatsConvert", &BltsBetween16BitFormatsConvert},
    };
    return checks;
}

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// ContractCheck. With it, a test that takes a check as its parameter prints the name instead of
// the bytes of the struct.
void PrintTo(const ContractCheck& check, std::ostream* os) { *os << check.name; }

}  // namespace vx::testing
