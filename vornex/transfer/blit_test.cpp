// The blits on the DirectX 7 double, with a recording stand-in for the
// Windows graphics calls: which surface each export calls, with which
// rectangle, point, flags and effects record; every result code; the order in
// which DCs are taken and given back on every path; the mip walks and the
// reference counts of both chains.
#include "transfer/blit.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <deque>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "core/attach.h"
#include "core/library_state.h"
#include "testing/attached_double.h"
#include "testing/empty_handout.h"
#include "testing/host_records.h"
#include "testing/rect_compare.h"
#include "transfer/gdi.h"

namespace {

using namespace dx;
using vx::testing::Address;
using vx::testing::AttachedDouble;
using vx::testing::Call;
using vx::testing::Dx7Double;
using vx::testing::HostImage;
using vx::testing::HostTexture;
using vx::testing::SurfaceDouble;
namespace format = vx::testing::format;

// Upper-case digits with no prefix and no padding, so 0x00CC0020 prints as CC0020 and the window
// 0x1234 as 1234; the expected stories below are spelled that way. A 32-bit value needs at most
// eight digits, which fits the buffer.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

// The Windows graphics calls, recorded into one story with the surface DC
// calls that a test hooks in, so the order of every DC shows.
struct GdiStandIn {
    // One list shared by the window DC calls, BitBlt and the watched surfaces. Tests compare it as
    // a whole, so a missing, extra or swapped call fails as surely as a wrong argument.
    std::vector<std::string> story;
    // Only its address is used: a non-null DC value that belongs to no surface.
    char windowToken = 0;
    HDC windowDC = &windowToken;  // what GetDC hands out; null: no DC
    // Handed back as it is by BitBlt, which records its arguments and copies no pixels.
    int32_t bitBltResult = 1;
    // Window DCs handed out and not yet released; TearDown expects 0 after each test.
    int windowDCsOut = 0;

    // The call table holds plain function pointers with no context argument, so the static
    // functions find the test's recorder here. It has to be set before any of them runs.
    static GdiStandIn* current;
    static HDC GetDC(vx::gdi::HWND window) {
        current->story.push_back("GetDC(window " + Hex(Address(window)) + ")");
        // A null DC is not counted because there is nothing to give back. An export that released
        // it all the same would bring the count to -1 and fail in TearDown.
        if (current->windowDC) ++current->windowDCsOut;
        return current->windowDC;
    }
    static int32_t ReleaseDC(vx::gdi::HWND window, HDC dc) {
        current->story.push_back("ReleaseDC(window " + Hex(Address(window)) + ", " + current->Name(dc) + ")");
        // Releasing some other DC leaves the count where it was, so handing the wrong DC to
        // ReleaseDC shows up in TearDown as well as in the story.
        if (dc == current->windowDC) --current->windowDCsOut;
        return 1;
    }
    static int32_t BitBlt(HDC to, int32_t x, int32_t y, int32_t w, int32_t h, HDC from, int32_t sx, int32_t sy,
                          uint32_t rop) {
        // Same order as the Windows call: destination DC, its x and y, width, height, source DC,
        // its x and y, then the raster operation in hex.
        current->story.push_back("BitBlt(" + current->Name(to) + ", " + std::to_string(x) + ", " + std::to_string(y) +
                                 ", " + std::to_string(w) + ", " + std::to_string(h) + ", " + current->Name(from) +
                                 ", " + std::to_string(sx) + ", " + std::to_string(sy) + ", " + Hex(rop) + ")");
        return current->bitBltResult;
    }

    // Surfaces whose DC calls join the story, under a name.
    void Watch(SurfaceDouble* s, const std::string& name) {
        // The entry lets Name turn this surface's DC into text; the surface itself is not owned.
        surfaces.push_back({s, name});
        // The hook keeps its own copy of the name, since the parameter is a reference that ends
        // with this call. It also runs for a GetDC that is made to fail, which is why refused
        // calls still appear in the stories.
        s->OnCall("GetDC", [this, name](const Call&) { story.push_back(name + " GetDC"); });
        s->OnCall("ReleaseDC", [this, name](const Call& c) {
            story.push_back(name + " ReleaseDC(" + Name(reinterpret_cast<HDC>(c.args[0])) + ")");
        });
    }
    // Turns a DC into the text used in the story: the window's, then the first watched surface
    // that owns it, then its bare number, so a DC from an unexpected place is still readable in a
    // failure.
    std::string Name(HDC dc) const {
        // The null check matters while a test sets windowDC to null: without it a null DC would be
        // reported as the window's.
        if (dc && dc == windowDC) return "window DC";
        for (const auto& w : surfaces)
            if (dc == w.surface->dc()) return w.name + " DC";
        return "DC " + Hex(Address(dc));
    }

    struct Watched {
        SurfaceDouble* surface;
        std::string name;
    };
    std::vector<Watched> surfaces;
};
GdiStandIn* GdiStandIn::current = nullptr;

// A RECT as it was at the moment of a call (the exports pass their own
// locals, gone once they return).
struct RectSeen {
    bool seen = false;
    RECT rect{};
};

// Joins the DirectX double to the recorded GDI calls. GoogleTest builds a new fixture for each
// test, so the story, the counter and the captured rectangles start out empty every time.
class Blits : public AttachedDouble {
protected:
    void SetUp() override {
        AttachedDouble::SetUp();
        // Kept so that TearDown can put the previous table back; the table is global and would
        // otherwise carry this fixture's functions into later tests.
        saved = vx::gdi::calls;
        // Set before the table is replaced, because the functions installed next dereference it
        // without a check.
        GdiStandIn::current = &gdi;
        vx::gdi::calls = {&GdiStandIn::GetDC, &GdiStandIn::ReleaseDC, &GdiStandIn::BitBlt};
    }
    void TearDown() override {
        // The table goes back before the pointer is cleared, so no call can reach the recording
        // functions while they have no recorder.
        vx::gdi::calls = saved;
        GdiStandIn::current = nullptr;
        // Checked here so that every test on this fixture verifies the balance of window DCs,
        // including those that look only at results.
        EXPECT_EQ(gdi.windowDCsOut, 0) << "a window DC was not given back";
        AttachedDouble::TearDown();
    }

    // Captures the RECT argument `index` of every `method` call on `s`.
    RectSeen* SeeRect(SurfaceDouble* s, const char* method, size_t index) {
        // A deque keeps the addresses of its elements when it grows at the end. The hook and the
        // caller both hold a pointer to this element, so a vector could leave them dangling at the
        // next SeeRect.
        seen.emplace_back();
        RectSeen* out = &seen.back();
        s->OnCall(method, [out, index](const Call& c) {
            out->seen = true;
            // The rectangle is copied while the call is running. A null pointer, meaning the whole
            // surface, leaves the earlier contents in place.
            if (auto* r = reinterpret_cast<RECT*>(c.args[index])) out->rect = *r;
        });
        return out;
    }

    // A square X8R8G8B8 texture. With the default single level its mip count reads as 0, which the
    // mip tests rely on.
    SurfaceDouble* Texture(DWORD size, int levels = 1) { return dx->NewTexture(size, size, format::X8R8G8B8(), levels); }

    GdiStandIn gdi;
    vx::gdi::Calls saved{};
    std::deque<RectSeen> seen;
};

// ---------------------------------------------------------------- BlitFast

TEST_F(Blits, BlitFastCopiesTheBuiltRectangleOntoTheDestinationFrame) {
    // Two frames on each side and only frame 1 used: an export that ignored a frame index would
    // reach a0 or b0 and fail the surface checks below.
    SurfaceDouble* a0 = Texture(32);
    SurfaceDouble* a1 = Texture(32);
    SurfaceDouble* b0 = Texture(32);
    SurfaceDouble* b1 = Texture(32);
    HostTexture source, destination;
    source.AddFrame(a0->iface());
    source.AddFrame(a1->iface());
    destination.AddFrame(b0->iface());
    destination.AddFrame(b1->iface());
    // Argument 3 of BltFast is the source rectangle, after x, y and the source surface; argument 4
    // holds the flags.
    RectSeen* rect = SeeRect(b1, "BltFast", 3);

    const struct {
        int32_t sx, sy, w, h, x, y;
        // Right is sx + w and bottom is sy + h. The first row gives 2 + 10 = 12 and 3 + 4 = 7; in
        // the last, INT_MAX + 1 wraps round to INT_MIN.
        RECT expected;
    } cases[] = {
        {2, 3, 10, 4, 5, 6, {2, 3, 12, 7}},
        {7, 9, 0, 0, 1, 1, {7, 9, 7, 9}},              // empty, passed unchanged
        {-4, -8, 6, 20, -1, -2, {-4, -8, 2, 12}},      // negative origins, unclipped
        {INT_MAX, 5, 1, INT_MIN, 0, 0, {INT_MAX, 5, INT_MIN, INT_MIN + 5}},  // 32-bit wrap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expected);
        // Emptied for each row so that the single BltFast expected below is the one from this row.
        dx->log.Clear();
        const int32_t result = BlitFast(source.handle(), destination.handle(), c.sx, c.sy, c.w, c.h, c.x, c.y, 1, 1,
                                        DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
        const auto calls = dx->log.Named("BltFast");
        // An ASSERT rather than an EXPECT, because the lines after it index the first call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].object, b1->iface());
        // The log stores arguments as unsigned words, so the destination x of -1 is compared as
        // 0xFFFFFFFF.
        EXPECT_EQ(calls[0].args[0], static_cast<uint32_t>(c.x));
        EXPECT_EQ(calls[0].args[1], static_cast<uint32_t>(c.y));
        EXPECT_EQ(calls[0].args[2], Address(a1->iface()));
        EXPECT_EQ(calls[0].args[4], DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
        EXPECT_EQ(rect->rect, c.expected);
        // The double refuses rectangles outside the surfaces; its answer is
        // what the export returns.
        const bool inside = c.expected.left >= 0 && c.expected.top >= 0 && c.expected.right > c.expected.left &&
                            c.expected.bottom > c.expected.top && c.x >= 0 && c.y >= 0;
        if (inside) {
            EXPECT_EQ(result, DD_OK);
        } else {
            // Any failing HRESULT is negative, so the exact code the double picks is left open.
            EXPECT_LT(result, 0);
        }
    }
    // A failure from the driver has to come through unchanged, not replaced by the export's own
    // code 1.
    b1->Fail("BltFast", DDERR_SURFACEBUSY);
    EXPECT_EQ(BlitFast(source.handle(), destination.handle(), 0, 0, 4, 4, 0, 0, 1, 1, 0), DDERR_SURFACEBUSY);
}

TEST_F(Blits, BlitFastMovesPixelsAndHonoursTheSourceKey) {
    SurfaceDouble* from = Texture(8);
    SurfaceDouble* to = Texture(8);
    HostTexture source, destination;
    source.AddFrame(from->iface());
    destination.AddFrame(to->iface());
    // The surface memory is read as one 32-bit word per pixel with eight to a row, so 8 * 2 + 3 is
    // the pixel at (3, 2).
    auto* src = reinterpret_cast<uint32_t*>(from->memory.data());
    auto* dst = reinterpret_cast<uint32_t*>(to->memory.data());
    src[0] = 0x00FF00;  // the key colour
    src[1] = 0x123456;
    // Both target pixels start with a colour found nowhere in the source, so a skipped pixel can
    // be told from a copied one.
    dst[8 * 2 + 3] = dst[8 * 2 + 4] = 0xABCDEF;
    // Low and high bounds are equal, which makes the key a single colour.
    DDCOLORKEY key{0x00FF00, 0x00FF00};
    ASSERT_EQ(from->iface()->lpVtbl->SetColorKey(from->iface(), DDCKEY_SRCBLT, &key), DD_OK);

    // The 2 by 1 source strip lands at (3, 2): the key-coloured src[0] falls on (3, 2) and src[1]
    // on (4, 2).
    EXPECT_EQ(BlitFast(source.handle(), destination.handle(), 0, 0, 2, 1, 3, 2, 0, 0, DDBLTFAST_SRCCOLORKEY), DD_OK);
    EXPECT_EQ(dst[8 * 2 + 3], 0xABCDEFu) << "the keyed pixel is skipped";
    EXPECT_EQ(dst[8 * 2 + 4], 0x123456u);
}

// ---------------------------------------------------------------- refusals

// Handles that resolve to no surface, for each export: a handle of 0, a frame
// entry of 0, a frame record whose surface word is 0. Nothing is called, on
// DirectX or on GDI.
TEST_F(Blits, AMissingSurfaceIsRefusedWithTheExportsOwnCodeBeforeAnyCall) {
    // The other end of each copy is a working surface, so a refusal can only come from the handle
    // under test.
    SurfaceDouble* live = Texture(16);
    HostTexture good;
    good.AddFrame(live->iface());
    HostTexture emptyEntry;
    emptyEntry.AddEmptyFrame();
    HostTexture noSurface;
    noSurface.AddFrame(nullptr);
    HostImage goodImage;
    goodImage.AddFrame(live->iface());
    HostImage emptyImage;
    emptyImage.AddEmptyFrame();
    const uint32_t g = good.handle();
    const uint32_t missing[] = {0, emptyEntry.handle(), noSurface.handle()};

    for (uint32_t m : missing) {
        SCOPED_TRACE(m == 0 ? "handle 0" : m == emptyEntry.handle() ? "frame entry 0" : "record without a surface");
        // The exports run while this table is being built, in the order written. The checks on the
        // log and the story after it therefore cover every one of these calls at once.
        const struct {
            const char* what;
            int32_t result;
            int32_t expected;
        } cases[] = {
            {"BlitFast source", BlitFast(m, g, 0, 0, 4, 4, 0, 0, 0, 0, 0), 1},
            {"BlitFast destination", BlitFast(g, m, 0, 0, 4, 4, 0, 0, 0, 0, 0), 1},
            {"Blit source", Blit(m, g, nullptr, nullptr, 0, 0), 1},
            {"Blit destination", Blit(g, m, nullptr, nullptr, 0, 0), 1},
            {"BlitFastMip source", BlitFastMip(m, g, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0), 1},
            {"BlitFastMip destination", BlitFastMip(g, m, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0), 1},
            {"BlitFastMip2 source", BlitFastMip2(m, g, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0), 1},
            {"BlitFastMip2 destination", BlitFastMip2(g, m, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0), 1},
            {"BackbufferBlitFast", BackbufferBlitFast(m, 0, 0, 4, 4, 0, 0, 0, 0, 0), 10},
            {"DrawImage2", DrawImage2(m, 0, 0, 0), DDERR_INVALIDPARAMS},
            {"BitBlit source", BitBlit(m, g, 0, 0, 4, 4, 0, 0, 0, 0, vx::gdi::SRCCOPY, 0, 0), m ? 2 : 999},
            {"BitBlit destination", BitBlit(g, m, 0, 0, 4, 4, 0, 0, 0, 0, vx::gdi::SRCCOPY, 0, 0), m ? 4 : 999},
            {"BitBlit source image", BitBlit(emptyImage.handle(), g, 0, 0, 4, 4, 0, 0, 0, 0, vx::gdi::SRCCOPY, 1, 0), 2},
            {"BitBlit destination image",
             BitBlit(goodImage.handle(), emptyImage.handle(), 0, 0, 4, 4, 0, 0, 0, 0, vx::gdi::SRCCOPY, 1, 1), 4},
            {"BitBlitHWND2Image", BitBlitHWND2Image(0x1234, m == 0 ? 0 : emptyImage.handle(), 0, 0, 4, 4, 0, 0), 0},
        };
        // BitBlit tells a zero handle (999) from a handle that leads to no surface (2 for the
        // source, 4 for the destination), hence the results in the table that depend on m.
        for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
        // The streamed message is evaluated only when the expectation fails, so front() is not
        // called on an empty log. An empty log also shows that BitBlit resolves its destination
        // before it takes the source's DC.
        EXPECT_TRUE(dx->log.All().empty()) << "first call: " << testing::PrintToString(dx->log.All().front());
        // BitBlitHWND2Image looks up the image's surface before it asks for the window's DC; the
        // other order would leave a GetDC entry here.
        EXPECT_TRUE(gdi.story.empty()) << gdi.story.front();
    }
}

// ---------------------------------------------------------------- the render target

TEST_F(Blits, BackbufferBlitFastCopiesOntoTheCurrentRenderTargetAndGivesItBack) {
    SurfaceDouble* from = Texture(32);
    HostTexture source;
    // Frame 0 is empty, so an export that ignored sourceFrame would return 10 instead of copying.
    source.AddEmptyFrame();
    source.AddFrame(from->iface());
    RectSeen* rect = SeeRect(dx->renderTarget, "BltFast", 3);
    // The count before any call. GetRenderTarget adds a reference for its caller, and the checks
    // against this value show that the export released it.
    const uint32_t refs = dx->renderTarget->refs();

    EXPECT_EQ(BackbufferBlitFast(source.handle(), 1, 2, 16, 8, 30, 40, 0xDEAD, 1, DDBLTFAST_WAIT), DD_OK);
    // Exactly these two calls are logged. The release does not appear among them, so it is
    // verified through the reference count below.
    EXPECT_EQ(dx->log.Methods(), (std::vector<std::string>{"GetRenderTarget", "BltFast"}));
    const auto args = dx->log.ArgsOf("BltFast", dx->renderTarget->iface());
    ASSERT_EQ(args.size(), 1u);
    // The rectangle argument is compared with itself because it points to a local of the export
    // whose address cannot be known. Its contents are checked on the next line: 1 + 16 = 17 and 2
    // + 8 = 10.
    EXPECT_EQ(args[0], (std::vector<uint32_t>{30, 40, Address(from->iface()), args[0][3], DDBLTFAST_WAIT}));
    EXPECT_EQ(rect->rect, (RECT{1, 2, 17, 10}));
    EXPECT_EQ(dx->renderTarget->refs(), refs);

    // The blit's own failure is the result; the reference still goes back.
    dx->renderTarget->Fail("BltFast", DDERR_SURFACEBUSY);
    EXPECT_EQ(BackbufferBlitFast(source.handle(), 0, 0, 4, 4, 0, 0, 0, 1, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(dx->renderTarget->refs(), refs);

    // A GetRenderTarget that fails yet hands out the target: its failure is
    // the result, nothing is blitted, and its reference goes back.
    vx::testing::SlotReplaced<decltype(IDirect3DDevice7Vtbl::GetRenderTarget)> failing(
        dx->device->table().GetRenderTarget, &vx::testing::RenderTargetDespiteFailure);
    // The earlier blits are dropped from the log so that the check for no BltFast covers just the
    // next two calls.
    dx->log.Clear();
    // Frame 1 has a surface, so the failure can only come from GetRenderTarget and not from the
    // lookup.
    EXPECT_EQ(BackbufferBlitFast(source.handle(), 0, 0, 4, 4, 0, 0, 0, 1, 0), DDERR_GENERIC);
    EXPECT_EQ(DrawImage2(source.handle(), 0, 0, 1), DDERR_GENERIC);
    EXPECT_TRUE(dx->log.ArgsOf("BltFast", dx->renderTarget->iface()).empty());
    // Covers both exports at once: a reference kept by either of them would leave the count too
    // high.
    EXPECT_EQ(dx->renderTarget->refs(), refs);
}

TEST_F(Blits, DrawImage2BlitsTheWholeFrameToTheTopLeftWithTheSourceKey) {
    SurfaceDouble* from = Texture(16);
    HostTexture texture;
    // Two empty frames put the only surface at index 2, which shows that the fourth argument
    // selects the frame.
    texture.AddEmptyFrame();
    texture.AddEmptyFrame();
    texture.AddFrame(from->iface());
    const uint32_t refs = dx->renderTarget->refs();
    // The two unused arguments get different values each round (0 and 5, 77 and 72, then
    // 0xFFFFFFFF and 0xFFFFFFFA), and the BltFast call must stay the same.
    for (uint32_t unused : {0u, 77u, 0xFFFFFFFFu}) {
        dx->log.Clear();
        EXPECT_EQ(DrawImage2(texture.handle(), unused, unused ^ 5, 2), DD_OK);
        const auto args = dx->log.ArgsOf("BltFast", dx->renderTarget->iface());
        ASSERT_EQ(args.size(), 1u);
        // Destination (0, 0), a null rectangle, which means the whole source surface, and the
        // source key as the only flag.
        EXPECT_EQ(args[0], (std::vector<uint32_t>{0, 0, Address(from->iface()), 0, DDBLTFAST_SRCCOLORKEY}));
    }
    EXPECT_EQ(dx->renderTarget->refs(), refs);
}

// Without a render target to blit onto, and without a device at all.
TEST_F(Blits, TheRenderTargetCopiesRefuseWhenThereIsNoTargetOrNoDevice) {
    SurfaceDouble* from = Texture(16);
    HostTexture texture;
    texture.AddFrame(from->iface());
    const uint32_t h = texture.handle();

    // The count of 2 covers one failing call for each export.
    dx->device->Fail("GetRenderTarget", DDERR_GENERIC, 2);
    EXPECT_EQ(BackbufferBlitFast(h, 0, 0, 4, 4, 0, 0, 0, 0, 0), DDERR_GENERIC);
    EXPECT_EQ(DrawImage2(h, 0, 0, 0), DDERR_GENERIC);
    // A failed GetRenderTarget must stop the copy before anything is drawn.
    EXPECT_EQ(dx->log.Count("BltFast"), 0);

    {
        // GetRenderTarget reporting success but handing out nothing.
        vx::testing::SlotReplaced noTarget(dx->device->table().GetRenderTarget,
                                           &vx::testing::NoRenderTargetButSuccess);
        // Success with a null target would crash an export that checked only the HRESULT, so the
        // pointer has to be tested too.
        EXPECT_EQ(BackbufferBlitFast(h, 0, 0, 4, 4, 0, 0, 0, 0, 0), DDERR_INVALIDOBJECT);
        EXPECT_EQ(DrawImage2(h, 0, 0, 0), DDERR_INVALIDOBJECT);
    }

    // After this no device is stored, while the texture and its surface stay alive. The refusals
    // that follow are therefore about the device and not about the source.
    ASSERT_EQ(RemoveSystemProperties(), 1);
    dx->log.Clear();
    EXPECT_EQ(BackbufferBlitFast(h, 0, 0, 4, 4, 0, 0, 0, 0, 0), DDERR_INVALIDOBJECT);
    EXPECT_EQ(DrawImage2(h, 0, 0, 0), DDERR_INVALIDOBJECT);
    // With both the handle and the device missing the answer is 10, not DDERR_INVALIDOBJECT: the
    // surface is looked up before the device is needed.
    EXPECT_EQ(BackbufferBlitFast(0, 0, 0, 4, 4, 0, 0, 0, 0, 0), 10);
    EXPECT_TRUE(dx->log.All().empty());
}

// ---------------------------------------------------------------- Blit

TEST_F(Blits, BlitPassesTheCallersRectanglesWithTheKeyAndAlphaFlagsAndTheSourceAsAlpha) {
    SurfaceDouble* from = Texture(16);
    SurfaceDouble* to = Texture(16);
    HostTexture source, destination;
    source.AddEmptyFrame();
    source.AddFrame(from->iface());
    destination.AddFrame(to->iface());
    DDBLTFX fx;
    // Filled with a non-zero pattern so that the comparison below cannot pass if the hook never
    // copies a record.
    std::memset(&fx, 0xCC, sizeof fx);
    // Argument 4 of Blt points to the effects record, which is copied during the call because it
    // need not outlive the export.
    to->OnCall("Blt", [&](const Call& c) { fx = *reinterpret_cast<DDBLTFX*>(c.args[4]); });
    // An 8 by 8 source and a 12 by 12 destination, so swapped rectangles would show and the call
    // is a real stretch.
    RECT sourceRect{0, 0, 8, 8}, destinationRect{4, 4, 16, 16};
    // Blit asks for keying on the source, so the source is given a key.
    DDCOLORKEY key{0x123456, 0x123456};
    ASSERT_EQ(from->iface()->lpVtbl->SetColorKey(from->iface(), DDCKEY_SRCBLT, &key), DD_OK);

    EXPECT_EQ(Blit(source.handle(), destination.handle(), &sourceRect, &destinationRect, 1, 0), DD_OK);
    const auto args = dx->log.ArgsOf("Blt", to->iface());
    ASSERT_EQ(args.size(), 1u);
    // Addresses are compared, not contents: the caller's own rectangles go through to DirectDraw
    // without being copied.
    EXPECT_EQ(args[0][0], Address(&destinationRect));
    EXPECT_EQ(args[0][1], Address(from->iface()));
    EXPECT_EQ(args[0][2], Address(&sourceRect));
    // The sum of DDBLT_KEYSRC (0x8000), DDBLT_ASYNC (0x200) and DDBLT_ALPHASRC (0x20).
    EXPECT_EQ(args[0][3], 0x8220u);
    DDBLTFX expected{};
    // The size of DDBLTFX in a 32-bit build, which DirectDraw uses to recognise the record.
    expected.dwSize = 100;
    expected.lpDDSAlphaSrc = from->iface();
    EXPECT_EQ(std::memcmp(&fx, &expected, sizeof fx), 0) << "dwSize 100, the source as alpha source, all else 0";

    to->Fail("Blt", DDERR_SURFACEBUSY);
    EXPECT_EQ(Blit(source.handle(), destination.handle(), nullptr, nullptr, 1, 0), DDERR_SURFACEBUSY);
}

TEST_F(Blits, BlitWithoutRectanglesStretchesTheWholeSourceOverTheWholeDestination) {
    SurfaceDouble* from = dx->NewTexture(2, 2, format::X8R8G8B8());
    SurfaceDouble* to = dx->NewTexture(4, 4, format::X8R8G8B8());
    HostTexture source, destination;
    source.AddFrame(from->iface());
    destination.AddFrame(to->iface());
    auto* src = reinterpret_cast<uint32_t*>(from->memory.data());
    auto* dst = reinterpret_cast<uint32_t*>(to->memory.data());
    src[0] = 0x111111, src[1] = 0x0000FF, src[2] = 0x333333, src[3] = 0x444444;
    // A colour that the source does not contain, so the destination pixels the key leaves alone
    // keep a visible mark.
    for (int i = 0; i < 16; ++i) dst[i] = 0xEEEEEE;
    DDCOLORKEY key{0x0000FF, 0x0000FF};
    ASSERT_EQ(from->iface()->lpVtbl->SetColorKey(from->iface(), DDCKEY_SRCBLT, &key), DD_OK);

    EXPECT_EQ(Blit(source.handle(), destination.handle(), nullptr, nullptr, 0, 0), DD_OK);
    // Each source pixel covers a 2 by 2 block of the destination. dst[0] comes from src[0], dst[3]
    // at (3, 0) from the keyed src[1], and dst[15] at (3, 3) from src[3].
    EXPECT_EQ(dst[0], 0x111111u);
    EXPECT_EQ(dst[3], 0xEEEEEEu) << "the keyed quarter is left";
    EXPECT_EQ(dst[15], 0x444444u);
}

// ---------------------------------------------------------------- mip levels

TEST_F(Blits, MipBlitsWalkBothChainsToTheirLevelsAndGiveEveryReferenceBack) {
    SurfaceDouble* fromTop = Texture(64, 4);  // mip count 4
    SurfaceDouble* toTop = Texture(32, 3);    // mip count 3
    SurfaceDouble* plain = Texture(16);       // mip count 0
    // Index n is the surface n steps below the top, so the table can name the surfaces a walk
    // should end on by number.
    const auto fromLevels = Dx7Double::Levels(*fromTop);
    const auto toLevels = Dx7Double::Levels(*toTop);
    HostTexture source, destination, single;
    source.AddFrame(fromTop->iface());
    // The destination sits in frame 1 and the source in frame 0, so exchanged frame arguments
    // would not find both surfaces.
    destination.AddEmptyFrame();
    destination.AddFrame(toTop->iface());
    single.AddFrame(plain->iface());

    using MipFn = int32_t(VX_STDCALL*)(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    const struct {
        const char* name;
        MipFn fn;
        // The only difference expected between the two exports: the dwCaps2 used for steps down
        // the destination chain.
        DWORD destinationCaps2;
    } exports[] = {{"BlitFastMip", &BlitFastMip, 0}, {"BlitFastMip2", &BlitFastMip2, DDSCAPS2_MIPMAPSUBLEVEL}};
    const struct {
        uint32_t sourceLevel, destinationLevel;
        int32_t result;        // 0: the blit's result
        // The levels the copy should really use. They differ from the requested ones when a
        // request equals the mip count and the last step finds nothing.
        size_t sourceAt, destinationAt;
        // Steps on both chains together, failed ones included. Levels 2 and 3 take 2 + 3 = 5
        // calls, the fifth failing at the destination's level 2, which is then used.
        int walkCalls;         // GetAttachedSurface calls
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {2, 1, 0, 2, 1, 3},
        {2, 3, 0, 2, 2, 5},   // level 3 = the count: the last step fails
        {4, 0, 0, 3, 0, 4},   // the same on the source
        {5, 0, -1, 0, 0, 0},  // one above the count
        {0, 4, -1, 0, 0, 0},
        {0xFFFFFFFF, 0, -1, 0, 0, 0},  // compared unsigned
    };
    // The caps of every walk step on each chain, as the export passed them.
    std::vector<DDSCAPS2> walkCaps, destinationCaps;
    // Every level gets the hook because each step is called on the level reached so far, not on
    // the top surface.
    for (SurfaceDouble* s : fromLevels)
        s->OnCall("GetAttachedSurface",
                  [&](const Call& call) { walkCaps.push_back(*reinterpret_cast<DDSCAPS2*>(call.args[0])); });
    // The destination's steps are collected apart from the source's, since BlitFastMip2 changes
    // the caps on this chain alone.
    for (SurfaceDouble* s : toLevels)
        s->OnCall("GetAttachedSurface",
                  [&](const Call& call) { destinationCaps.push_back(*reinterpret_cast<DDSCAPS2*>(call.args[0])); });
    for (const auto& e : exports) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << e.name << " levels " << c.sourceLevel << ", " << c.destinationLevel);
            dx->log.Clear();
            // Both lists outlive a single case and would otherwise mix the caps of one export with
            // those of the other.
            walkCaps.clear();
            destinationCaps.clear();
            // A 1 by 1 copy at the origin fits every level, so a failing result cannot be blamed
            // on the size of a small mip.
            const int32_t result = e.fn(source.handle(), destination.handle(), 0, 0, 1, 1, 0, 0, 0, 1,
                                        c.sourceLevel, c.destinationLevel, DDBLTFAST_WAIT);
            // Both descriptions are read even when a level turns out to be too high, so the count
            // is 2 for refused cases as well.
            EXPECT_EQ(dx->log.Count("GetSurfaceDesc"), 2);
            EXPECT_EQ(dx->log.Count("GetAttachedSurface"), c.walkCalls);
            const auto blits = dx->log.Named("BltFast");
            if (c.result == -1) {
                EXPECT_EQ(result, -1);
                EXPECT_TRUE(blits.empty());
                // A refused level makes no blit, so there is no call for the remaining checks to
                // index.
                continue;
            }
            EXPECT_EQ(result, DD_OK);
            ASSERT_EQ(blits.size(), 1u);
            EXPECT_EQ(blits[0].object, toLevels[c.destinationAt]->iface());
            EXPECT_EQ(blits[0].args[2], Address(fromLevels[c.sourceAt]->iface()));
            // The source chain is searched with the same caps by both exports; the sublevel bit
            // must not leak into this walk.
            for (const DDSCAPS2& caps : walkCaps) {
                EXPECT_EQ(caps.dwCaps, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP);
                // Joined with OR so that a stray bit in any of the three words is caught.
                EXPECT_EQ(caps.dwCaps2 | caps.dwCaps3 | caps.dwCaps4, 0u);
            }
            for (const DDSCAPS2& caps : destinationCaps) {
                EXPECT_EQ(caps.dwCaps, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP);
                EXPECT_EQ(caps.dwCaps2, e.destinationCaps2);
            }
            // GetAttachedSurface adds a reference to the surface it returns. Levels passed on the
            // way down and the level copied from must all be back at their resting count.
            for (SurfaceDouble* s : fromLevels) EXPECT_EQ(s->refs(), s->expectedRefs());
            for (SurfaceDouble* s : toLevels) EXPECT_EQ(s->refs(), s->expectedRefs());
        }
        // A texture without levels accepts level 0 only.
        EXPECT_EQ(e.fn(single.handle(), destination.handle(), 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0), DD_OK);
        // The same request one level higher: 1 is greater than the mip count of 0, so it is
        // refused without a walk.
        EXPECT_EQ(e.fn(single.handle(), destination.handle(), 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0), -1);
        // The limit holds for the destination too; here the single-level texture is the one being
        // written to.
        EXPECT_EQ(e.fn(source.handle(), single.handle(), 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0), -1);
    }
}

TEST_F(Blits, MipBlitAtLevelZeroIsTheBlitFastCall) {
    SurfaceDouble* from = Texture(32, 2);
    SurfaceDouble* to = Texture(32, 2);
    HostTexture source, destination;
    source.AddFrame(from->iface());
    destination.AddFrame(to->iface());
    ASSERT_EQ(BlitFast(source.handle(), destination.handle(), 3, 4, 5, 6, 7, 8, 0, 0, DDBLTFAST_SRCCOLORKEY), DD_OK);
    // Saved before the log is cleared, to compare with the arguments of the mip call.
    const auto plain = dx->log.ArgsOf("BltFast");
    // Hooked only after the plain call, so the rectangle seen can only come from BlitFastMip.
    RectSeen* rect = SeeRect(to, "BltFast", 3);
    dx->log.Clear();
    ASSERT_EQ(BlitFastMip(source.handle(), destination.handle(), 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, DDBLTFAST_SRCCOLORKEY),
              DD_OK);
    const auto mip = dx->log.ArgsOf("BltFast");
    ASSERT_EQ(mip.size(), 1u);
    // Argument 3 is left out because it is the address of a local rectangle and may differ between
    // the exports; the next line checks its contents.
    for (size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(mip[0][i], plain[0][i]) << "argument " << i;
    EXPECT_EQ(rect->rect, (RECT{3, 4, 8, 10}));
}

TEST_F(Blits, AMipCountThatCannotBeReadIsZero) {
    SurfaceDouble* from = Texture(32, 3);
    SurfaceDouble* to = Texture(32, 3);
    HostTexture source, destination;
    source.AddFrame(from->iface());
    destination.AddFrame(to->iface());
    // The destination really has three levels, but a failed GetSurfaceDesc makes its count 0, so
    // level 1 is refused with -1.
    to->Fail("GetSurfaceDesc", DDERR_GENERIC);
    EXPECT_EQ(BlitFastMip(source.handle(), destination.handle(), 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0), -1);
    // Armed again for the second export. Destination level 0 does not exceed a count of 0, and the
    // source's own count still allows level 1, so this copy goes ahead.
    to->Fail("GetSurfaceDesc", DDERR_GENERIC);
    EXPECT_EQ(BlitFastMip2(source.handle(), destination.handle(), 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0), DD_OK);
}

// ---------------------------------------------------------------- GDI copies

// A handle that reads as a texture handle (word 0 -> texture object -> frame
// list T) and as an image handle (word at byte 4 -> frame list I), so which
// layout an export used shows in the surface it reached.
struct DualHandle {
    // The two entry points: word 0 leads to the texture object, word 1 (byte 4) straight to the
    // image's frame list.
    std::array<uint32_t, 2> handle{};
    std::array<uint32_t, 8> textureObject{};
    std::array<uint32_t, 4> textureFrames{}, imageFrames{};
    std::array<uint32_t, 8> textureRecord{}, imageRecord{};
    // The arrays hold each other's addresses, so an object of this type must stay where it was
    // built; the pointers in a copy would still lead into the original.
    DualHandle(SurfaceDouble* asTexture, SurfaceDouble* asImage) {
        // In both layouts the surface is word 3 of the frame record, so the two paths differ only
        // in how they reach the frame list.
        textureRecord[3] = Address(asTexture->iface());
        imageRecord[3] = Address(asImage->iface());
        // Only entry 1 is filled. Entry 0 stays 0, so reading the wrong frame finds no surface at
        // all.
        textureFrames[1] = Address(textureRecord.data());  // frame 1
        imageFrames[1] = Address(imageRecord.data());
        // A texture handle takes one more step than an image handle: the frame list is word 3 of
        // the texture object.
        textureObject[3] = Address(textureFrames.data());
        handle[0] = Address(textureObject.data());
        handle[1] = Address(imageFrames.data());
    }
    uint32_t value() const { return Address(handle.data()); }
};

TEST_F(Blits, BitBlitReachesEachSurfaceThroughTheLayoutItsFlagNames) {
    SurfaceDouble* st = Texture(8);
    SurfaceDouble* si = Texture(8);
    SurfaceDouble* dt = Texture(8);
    SurfaceDouble* di = Texture(8);
    DualHandle source(st, si), destination(dt, di);
    // All four surfaces are watched, so an export that followed the wrong layout names the surface
    // it reached in the story.
    gdi.Watch(st, "source texture");
    gdi.Watch(si, "source image");
    gdi.Watch(dt, "destination texture");
    gdi.Watch(di, "destination image");
    const struct {
        // 7 and 0x80000000 are there because any non-zero value means an image. A test for 1, or
        // for a positive signed number, would choose the texture layout.
        uint32_t sourceIsImage, destinationIsImage;
        const char* from;
        const char* to;
    } cases[] = {
        {0, 0, "source texture", "destination texture"},
        {1, 0, "source image", "destination texture"},
        {0, 7, "source texture", "destination image"},
        {0x80000000, 1, "source image", "destination image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        gdi.story.clear();
        EXPECT_EQ(BitBlit(source.value(), destination.value(), 1, 2, 3, 4, 5, 6, 1, 1, 0x00CC0020, c.sourceIsImage,
                          c.destinationIsImage),
                  1);
        const std::string from = c.from, to = c.to;
        // The destination's position (5, 6) and the size come first, the source's position (1, 2)
        // after the source DC. DCs are released in the reverse of the order they were taken.
        EXPECT_EQ(gdi.story, (std::vector<std::string>{
                                 from + " GetDC",
                                 to + " GetDC",
                                 "BitBlt(" + to + " DC, 5, 6, 3, 4, " + from + " DC, 1, 2, CC0020)",
                                 to + " ReleaseDC(" + to + " DC)",
                                 from + " ReleaseDC(" + from + " DC)",
                             }));
    }
}

TEST_F(Blits, BitBlitGivesBackEveryDcOnEveryPath) {
    SurfaceDouble* from = Texture(8);
    SurfaceDouble* to = Texture(8);
    HostTexture source, destination;
    source.AddFrame(from->iface());
    destination.AddFrame(to->iface());
    gdi.Watch(from, "src");
    gdi.Watch(to, "dst");
    const uint32_t s = source.handle(), d = destination.handle();
    // The story of a copy that reaches BitBlt. It stays the same when BitBlt returns 0, since both
    // DCs must be given back then too.
    const std::vector<std::string> full = {"src GetDC", "dst GetDC", "BitBlt(dst DC, 0, 0, 8, 8, src DC, 0, 0, 660046)",
                                           "dst ReleaseDC(dst DC)", "src ReleaseDC(src DC)"};
    const struct {
        const char* what;
        const char* failingGetDC;  // "src", "dst" or none
        int32_t bitBlt;
        uint32_t rop;
        // Any non-zero BitBlt result passes through, 42 and -3 alike; only 0 is turned into 5. A
        // raster operation of 0 is refused before any DC is taken.
        int32_t expected;
        std::vector<std::string> story;
    } cases[] = {
        {"BitBlt's non-zero result", nullptr, 42, 0x00660046, 42, full},
        {"BitBlt's negative result", nullptr, -3, 0x00660046, -3, full},
        {"BitBlt returns 0", nullptr, 0, 0x00660046, 5, full},
        {"raster operation 0", nullptr, 1, 0, 999, {}},
        {"source GetDC fails", "src", 1, 0x00660046, 2, {"src GetDC"}},
        {"destination GetDC fails", "dst", 1, 0x00660046, 4, {"src GetDC", "dst GetDC", "src ReleaseDC(src DC)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gdi.story.clear();
        gdi.bitBltResult = c.bitBlt;
        // The failure goes to the surface the row names. When the destination fails, the source's
        // DC has already been taken and must still be released.
        if (c.failingGetDC) (std::string(c.failingGetDC) == "src" ? from : to)->Fail("GetDC", DDERR_CANTCREATEDC);
        EXPECT_EQ(BitBlit(s, d, 0, 0, 8, 8, 0, 0, 0, 0, c.rop, 0, 0), c.expected);
        EXPECT_EQ(gdi.story, c.story);
        // The surface's own record of a DC in use, independent of the story's text.
        EXPECT_FALSE(from->dcOut);
        EXPECT_FALSE(to->dcOut);
    }
    // One surface as both ends: its second GetDC is refused by DirectDraw.
    gdi.story.clear();
    // The source's DC is taken first, so the refused second GetDC counts as the destination's
    // failure and gives 4, not 2.
    EXPECT_EQ(BitBlit(s, s, 0, 0, 8, 8, 0, 0, 0, 0, 0x00CC0020, 0, 0), 4);
    EXPECT_FALSE(from->dcOut);
}

TEST_F(Blits, BitBlitHWND2ImageCopiesTheWindowIntoFrameZeroAndGivesBothDcsBack) {
    SurfaceDouble* frame0 = Texture(8);
    SurfaceDouble* frame1 = Texture(8);
    HostImage image;
    // The image has a second frame, also watched, so a copy into anything but frame 0 would show
    // in the story.
    image.AddFrame(frame0->iface());
    image.AddFrame(frame1->iface());
    gdi.Watch(frame0, "image");
    gdi.Watch(frame1, "frame 1");
    // The window's DC is taken first and released last. The source x of -5 reaches BitBlt
    // unclipped.
    const std::vector<std::string> full = {"GetDC(window 1234)", "image GetDC",
                                           "BitBlt(image DC, 1, 2, 3, 4, window DC, -5, 6, CC0020)",
                                           "image ReleaseDC(image DC)", "ReleaseDC(window 1234, window DC)"};
    const struct {
        const char* what;
        bool windowDC;
        bool surfaceDC;
        int32_t bitBlt;
        // Here a BitBlt result of 0 is returned as 0, unlike BitBlit, which reports it as 5. The
        // caller cannot tell it from a missing DC.
        int32_t expected;
        std::vector<std::string> story;
    } cases[] = {
        {"copied", true, true, 1, 1, full},
        {"BitBlt's result as it is", true, true, 0, 0, full},
        {"no window DC", false, true, 1, 0, {"GetDC(window 1234)"}},
        {"no surface DC", true, false, 1, 0,
         {"GetDC(window 1234)", "image GetDC", "ReleaseDC(window 1234, window DC)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gdi.story.clear();
        gdi.bitBltResult = c.bitBlt;
        // Set in every row, so the row without a window DC does not affect the ones after it.
        gdi.windowDC = c.windowDC ? &gdi.windowToken : nullptr;
        // The window's DC is already held when the surface refuses, so it has to be released on
        // this path as well.
        if (!c.surfaceDC) frame0->Fail("GetDC", DDERR_CANTCREATEDC);
        EXPECT_EQ(BitBlitHWND2Image(0x1234, image.handle(), 1, 2, 3, 4, -5, 6), c.expected);
        EXPECT_EQ(gdi.story, c.story);
        EXPECT_FALSE(frame0->dcOut);
    }
}

// ---------------------------------------------------------------- where Windows drivers differ

// The formats whose DC Windows Vista and later refuse (Windows XP gives
// one), and those that have none on any Windows (ddraw7.c test_getdc).
struct DcFormat {
    const char* name;
    DDPIXELFORMAT format;
    // True for the formats that are refused under both driver answers; the others follow the
    // test's parameter.
    bool neverADc;
};
std::vector<DcFormat> FormatsSomeWindowsGivesNoDcFor() {
    // Red is in the low byte and there is no alpha mask. The A8B8G8R8 row uses the same colour
    // masks and adds 0xFF000000 for alpha.
    DDPIXELFORMAT abgr = format::Rgb(32, 0x0000FF, 0x00FF00, 0xFF0000);
    return {{"A4R4G4B4", format::A4R4G4B4(), false},
            {"X4R4G4B4", format::Rgb(16, 0x0F00, 0x00F0, 0x000F), false},
            {"A8B8G8R8", format::Rgb(32, 0x0000FF, 0x00FF00, 0xFF0000, 0xFF000000), false},
            {"X8B8G8R8", abgr, false},
            {"R3G3B2", format::R3G3B2(), true},
            {"P8", format::P8(), true},
            {"L8", format::L8(), true},
            {"A8L8", format::A8L8(), true}};
}

using BitBlitsOfFormats = vx::testing::UnderEvery<Blits, vx::testing::FormatDc>;

// BitBlit and BitBlitHWND2Image on a surface whose DC the driver refuses
// give their refusal and leave no DC out; where it gives one they copy.
TEST_P(BitBlitsOfFormats, ARefusedDcIsTheRefusalAndLeavesNothingOut) {
    // An X8R8G8B8 surface gives its DC under either answer, so a refusal can only come from the
    // other surface.
    SurfaceDouble* plain = Texture(8);
    gdi.Watch(plain, "plain");
    HostTexture plainTexture;
    plainTexture.AddFrame(plain->iface());
    for (const DcFormat& f : FormatsSomeWindowsGivesNoDcFor()) {
        SCOPED_TRACE(f.name);
        // The parameter decides only for the first four formats; the last four are refused
        // whatever it says.
        const bool refused = f.neverADc || GetParam() == vx::testing::FormatDc::kRefused;
        SurfaceDouble* odd = dx->NewTexture(8, 8, f.format);
        gdi.Watch(odd, "odd");
        HostTexture oddTexture;
        oddTexture.AddFrame(odd->iface());
        HostImage oddImage;
        oddImage.AddFrame(odd->iface());
        const std::string bitBlt = "BitBlt(plain DC, 0, 0, 8, 8, odd DC, 0, 0, CC0020)";
        const std::string bitBltBack = "BitBlt(odd DC, 0, 0, 8, 8, plain DC, 0, 0, CC0020)";
        const std::string intoImage = "BitBlt(odd DC, 0, 0, 8, 8, window DC, 0, 0, CC0020)";
        // The calls are stored as functions so that each runs after the story has been cleared.
        // They capture by reference and are used only within this pass of the loop.
        const struct {
            const char* what;
            std::function<int32_t()> call;
            int32_t refusal;
            // Two complete stories for each call. The refused one ends with the release of
            // whatever DC was already held, or has no release when the refused surface was asked
            // first.
            std::vector<std::string> refusedStory, givenStory;
        } calls[] = {
            {"BitBlit from it",
             [&] { return BitBlit(oddTexture.handle(), plainTexture.handle(), 0, 0, 8, 8, 0, 0, 0, 0, vx::gdi::SRCCOPY, 0, 0); },
             2, {"odd GetDC"},
             {"odd GetDC", "plain GetDC", bitBlt, "plain ReleaseDC(plain DC)", "odd ReleaseDC(odd DC)"}},
            {"BitBlit onto it",
             [&] { return BitBlit(plainTexture.handle(), oddTexture.handle(), 0, 0, 8, 8, 0, 0, 0, 0, vx::gdi::SRCCOPY, 0, 0); },
             4, {"plain GetDC", "odd GetDC", "plain ReleaseDC(plain DC)"},
             {"plain GetDC", "odd GetDC", bitBltBack, "odd ReleaseDC(odd DC)", "plain ReleaseDC(plain DC)"}},
            {"BitBlitHWND2Image", [&] { return BitBlitHWND2Image(0x1234, oddImage.handle(), 0, 0, 8, 8, 0, 0); }, 0,
             {"GetDC(window 1234)", "odd GetDC", "ReleaseDC(window 1234, window DC)"},
             {"GetDC(window 1234)", "odd GetDC", intoImage, "odd ReleaseDC(odd DC)",
              "ReleaseDC(window 1234, window DC)"}},
        };
        for (const auto& c : calls) {
            SCOPED_TRACE(c.what);
            gdi.story.clear();
            // 1 is the recorded BitBlt's default result, so a copy that goes ahead reports 1 in
            // all three calls.
            EXPECT_EQ(c.call(), refused ? c.refusal : 1);
            EXPECT_EQ(gdi.story, refused ? c.refusedStory : c.givenStory);
            EXPECT_FALSE(odd->dcOut);
            EXPECT_FALSE(plain->dcOut);
            EXPECT_EQ(gdi.windowDCsOut, 0);
        }
        // Drops this format's entry, so the list goes back to the plain surface before the next
        // format is watched under the same name.
        gdi.surfaces.pop_back();
    }
}

// GoogleTest runs a TEST_P only for the parameters its suite is instantiated with, so the suite
// needs this line to run at all.
VX_UNDER_EVERY_ANSWER(BitBlitsOfFormats);

using KeyedBlitsOfX8R8G8B8 = vx::testing::UnderEvery<Blits, vx::testing::KeyedX8>;

// Every export that blits with the source key, on X8R8G8B8 pixels whose X
// byte is not 0: what lands is what the driver recorded for ddraw7.c
// test_ck_operation lands.
TEST_P(KeyedBlitsOfX8R8G8B8, WhatLandsIsTheDriversAnswer) {
    const vx::testing::KeyedX8Case recorded = vx::testing::KeyedX8Recorded(GetParam());
    SurfaceDouble* from = dx->NewTexture(4, 1, format::X8R8G8B8());
    // Four pixels of four bytes each, a whole 4 by 1 surface.
    std::memcpy(from->memory.data(), recorded.source.data(), 16);
    // A copy, because SetColorKey takes a pointer to a non-const key and the recorded case is
    // const.
    DDCOLORKEY key = recorded.key;
    ASSERT_EQ(from->iface()->lpVtbl->SetColorKey(from->iface(), DDCKEY_SRCBLT, &key), DD_OK);
    SurfaceDouble* to = dx->NewTexture(4, 1, format::X8R8G8B8());
    HostTexture source, destination;
    source.AddFrame(from->iface());
    destination.AddFrame(to->iface());
    const uint32_t s = source.handle(), d = destination.handle();
    const struct {
        const char* what;
        // The surface whose memory is examined afterwards: the destination texture for four of the
        // exports, the render target for the other two.
        SurfaceDouble* onto;
        std::function<int32_t()> call;
    } calls[] = {
        {"Blit", to, [&] { return Blit(s, d, nullptr, nullptr, 0, 0); }},
        {"BlitFast", to, [&] { return BlitFast(s, d, 0, 0, 4, 1, 0, 0, 0, 0, DDBLTFAST_SRCCOLORKEY); }},
        {"BlitFastMip", to, [&] { return BlitFastMip(s, d, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, DDBLTFAST_SRCCOLORKEY); }},
        {"BlitFastMip2", to, [&] { return BlitFastMip2(s, d, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, DDBLTFAST_SRCCOLORKEY); }},
        {"BackbufferBlitFast", dx->renderTarget,
         [&] { return BackbufferBlitFast(s, 0, 0, 4, 1, 0, 0, 0, 0, DDBLTFAST_SRCCOLORKEY); }},
        {"DrawImage2", dx->renderTarget, [&] { return DrawImage2(s, 0, 0, 0); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        auto* landed = reinterpret_cast<uint32_t*>(c.onto->memory.data());
        // Refilled before every call, because several exports write to the same surface and pixels
        // left by one would hide what the next one skips.
        std::fill(landed, landed + 4, recorded.background);
        EXPECT_EQ(c.call(), DD_OK);
        // All four pixels are compared as full 32-bit words, so the X byte counts as well as the
        // colour.
        EXPECT_EQ(std::vector<uint32_t>(landed, landed + 4), recorded.landed);
    }
}

VX_UNDER_EVERY_ANSWER(KeyedBlitsOfX8R8G8B8);

// Blit between 16-bit formats as Windows does it: one layout copies the
// words, so X1R5G5B5 onto A1R5G5B5 keeps the X bit as the alpha (Wine sets
// it); formats whose colour masks differ convert each pixel, an alpha the
// source lacks landing opaque (ddraw7.c test_surface_format_conversion_alpha).
TEST_F(Blits, BlitBetween16BitFormatsCopiesOneLayoutAndConvertsAnother) {
    const struct {
        const char* what;
        DDPIXELFORMAT from, to;
        // One 16-bit word per pixel. The first row holds the same green with the top bit clear and
        // set, to show that the bit survives a plain copy.
        std::vector<uint16_t> source, landed;
    } rows[] = {
        {"X1R5G5B5 onto A1R5G5B5", format::X1R5G5B5(), format::A1R5G5B5(), {0x03E0, 0x83E0}, {0x03E0, 0x83E0}},
        {"R5G6B5 onto A1R5G5B5", format::R5G6B5(), format::A1R5G5B5(), {0x07E0, 0x001F}, {0x83E0, 0x801F}},
        {"A1R5G5B5 onto R5G6B5", format::A1R5G5B5(), format::R5G6B5(), {0x83E0, 0x801F}, {0x07E0, 0x001F}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SurfaceDouble* from = dx->NewTexture(2, 1, row.from);
        SurfaceDouble* to = dx->NewTexture(2, 1, row.to);
        // Two pixels of two bytes each.
        std::memcpy(from->memory.data(), row.source.data(), 4);
        DDCOLORKEY key{0x7C00, 0x7C00};  // Blit asks for the source key: one no pixel has
        ASSERT_EQ(from->iface()->lpVtbl->SetColorKey(from->iface(), DDCKEY_SRCBLT, &key), DD_OK);
        HostTexture source, destination;
        source.AddFrame(from->iface());
        destination.AddFrame(to->iface());
        EXPECT_EQ(Blit(source.handle(), destination.handle(), nullptr, nullptr, 0, 0), DD_OK);
        // In the second row full green 0x07E0 becomes 0x03E0 in the narrower green field, and the
        // opaque alpha bit 0x8000 makes it 0x83E0. The third row is the reverse and drops the
        // alpha.
        EXPECT_EQ(std::memcmp(to->memory.data(), row.landed.data(), 4), 0);
    }
}

TEST_F(Blits, TheSurfaceBlitsNeedNoDevice) {
    SurfaceDouble* from = Texture(8);
    SurfaceDouble* to = Texture(8);
    HostTexture source, destination;
    source.AddFrame(from->iface());
    destination.AddFrame(to->iface());
    // Needed for Blit, which asks for the source key; the other copies in this test do not use it.
    DDCOLORKEY key{0x123456, 0x123456};
    ASSERT_EQ(from->iface()->lpVtbl->SetColorKey(from->iface(), DDCKEY_SRCBLT, &key), DD_OK);
    // Removes the stored device before the copies. They work on the surfaces found through the
    // handles, so each must still succeed.
    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(BlitFast(source.handle(), destination.handle(), 0, 0, 8, 8, 0, 0, 0, 0, 0), DD_OK);
    EXPECT_EQ(Blit(source.handle(), destination.handle(), nullptr, nullptr, 0, 0), DD_OK);
    EXPECT_EQ(BlitFastMip(source.handle(), destination.handle(), 0, 0, 8, 8, 0, 0, 0, 0, 0, 0, 0), DD_OK);
    // The GDI copy takes its DCs from the surfaces themselves, so it does not depend on the device
    // either; 1 is the recorded BitBlt's result.
    EXPECT_EQ(BitBlit(source.handle(), destination.handle(), 0, 0, 8, 8, 0, 0, 0, 0, 0x00CC0020, 0, 0), 1);
}

}  // namespace
