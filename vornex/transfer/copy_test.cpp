// The clipped copies and the colour fill on the DirectX 7 double: the
// clipping as one table, the blit each kind of destination gets, the halved
// rectangles of every smaller level, the results of each failing step, and
// every level reference given back. The library is not attached: the copies
// work on surfaces only.
#include "transfer/copy.h"

#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/library_state.h"
#include "testing/attached_double.h"
#include "testing/host_records.h"
#include "testing/rect_compare.h"

namespace {

using namespace dx;
using vx::testing::Address;
using vx::testing::Call;
using vx::testing::DoubleTest;
using vx::testing::Dx7Double;
using vx::testing::HostTexture;
using vx::testing::SurfaceDouble;
namespace format = vx::testing::format;


// One blit as it reached a surface, with the records it pointed to read at
// the moment of the call.
struct BlitSeen {
    // Kept only to be compared with a level's iface(), which tells which level of the chain a blit
    // was made on.
    const void* surface;
    std::string method;
    // The raw 32-bit arguments in the method's order, without the object itself. For Blt:
    // destination rectangle, source surface, source rectangle, flags, effects. For BltFast: x, y,
    // source surface, source rectangle, flags. The two orders differ, so an index has meaning only
    // together with `method`.
    std::vector<uint32_t> args;
    RECT destination{};  // Blt only
    RECT source{};
    bool hasEffects = false;
    // All zero unless hasEffects is true, so check that flag before reading it.
    DDBLTFX effects{};
};

// Fixture for the copies. Tests build surfaces on the double, hook them with Watch, wrap them with
// Handle and then read `blits`. Nothing empties `blits` between copies, so a test that loops over
// cases clears it itself.
class Copies : public DoubleTest {
protected:
    // Records every Blt and BltFast made on the levels of `top`.
    void Watch(SurfaceDouble* top) {
        // Each level gets its own hooks with its own pointer captured, so a record names the level
        // that was hit. Only the levels in the chain at this moment are hooked.
        for (SurfaceDouble* level : Dx7Double::Levels(*top)) {
            level->OnCall("Blt", [this, level](const Call& c) {
                BlitSeen b{level->iface(), "Blt", c.args};
                // A null argument leaves the zeroed default in place. ClearTexture passes no
                // rectangles at all, so its records rely on this.
                if (auto* r = reinterpret_cast<RECT*>(c.args[0])) b.destination = *r;
                if (auto* r = reinterpret_cast<RECT*>(c.args[2])) b.source = *r;
                if (auto* fx = reinterpret_cast<DDBLTFX*>(c.args[4])) {
                    b.hasEffects = true;
                    b.effects = *fx;
                }
                // The hook runs for a blit that is told to fail as well, so the failing blit is
                // counted among those seen.
                blits.push_back(b);
            });
            level->OnCall("BltFast", [this, level](const Call& c) {
                BlitSeen b{level->iface(), "BltFast", c.args};
                // BltFast takes its destination as x and y in the first two arguments, so there is
                // no destination rectangle to keep.
                if (auto* r = reinterpret_cast<RECT*>(c.args[3])) b.source = *r;
                blits.push_back(b);
            });
        }
    }
    // With one level the copy treats the surface as a single destination and uses BltFast. A
    // surface whose description states a mip count of 1 behaves differently; MipTexture builds
    // that one.
    SurfaceDouble* Texture(DWORD w, DWORD h, int levels = 1) {
        return dx->NewTexture(w, h, format::X8R8G8B8(), levels);
    }
    // A texture whose frame 0 is `surface`.
    uint32_t Handle(SurfaceDouble* surface) {
        // Each call makes a new record, even for a surface already wrapped. The fixture owns it,
        // so the handle stays usable for the whole test, and holding it by pointer keeps it in
        // place when the vector grows. A null surface gives a frame record that holds no surface.
        textures.emplace_back(std::make_unique<HostTexture>());
        textures.back()->AddFrame(surface ? surface->iface() : nullptr);
        return textures.back()->handle();
    }

    // In call order, which for a mip-mapped destination is from the top level down.
    std::vector<BlitSeen> blits;
    std::vector<std::unique_ptr<HostTexture>> textures;
};

// Tracing "both clips": source x -10 cuts the width from 100 to 90 and y -20 cuts the height from
// 100 to 80. From destination (4, 8) these would end at 94 and 88, past 64, so they become 60 and
// 56, giving the source rectangle {0, 0, 60, 56}.
TEST_F(Copies, TheRectangleIsClippedAgainstTheSmallerSurfaceFromTheDestinationOrigin) {
    // The last rows pin what is left alone. Width 20 with source x -50 becomes -30 and is passed
    // on as a right edge of -30. With x at INT_MAX, adding width 10 wraps to a negative sum, which
    // is not past 64, so the width stays 10 and the blit itself is refused.
    const struct {
        const char* what;
        DWORD sourceW, sourceH, destinationW, destinationH;
        int32_t sx, sy, w, h, x, y;
        RECT source;  // what reaches BltFast at (x, y), which never moves
        bool accepted;  // by the double, which refuses rectangles outside a surface
    } cases[] = {
        {"inside", 64, 64, 64, 64, 4, 5, 20, 10, 7, 8, {4, 5, 24, 15}, true},
        {"negative source x shrinks the width", 64, 64, 64, 64, -5, 0, 20, 8, 10, 0, {0, 0, 15, 8}, true},
        {"negative source y shrinks the height", 64, 64, 64, 64, 0, -3, 8, 10, 0, 2, {0, 0, 8, 7}, true},
        {"cut to end at the width", 64, 64, 64, 64, 0, 0, 30, 8, 50, 0, {0, 0, 14, 8}, true},
        {"cut to end at the height", 64, 64, 64, 64, 2, 1, 8, 70, 0, 10, {2, 1, 10, 55}, true},
        {"the smaller is the destination", 256, 256, 128, 128, 0, 0, 256, 256, 0, 0, {0, 0, 128, 128}, true},
        {"the smaller is the source", 32, 16, 64, 64, 0, 0, 64, 64, 0, 0, {0, 0, 32, 16}, true},
        {"smaller width of one, height of the other", 32, 64, 64, 16, 0, 0, 64, 64, 0, 0, {0, 0, 32, 16}, true},
        {"both clips", 64, 64, 64, 64, -10, -20, 100, 100, 4, 8, {0, 0, 60, 56}, true},
        {"a negative destination origin is not clipped", 64, 64, 64, 64, 0, 0, 20, 20, -10, -4, {0, 0, 20, 20}, false},
        {"a width driven below zero stays", 64, 64, 64, 64, -50, 0, 20, 8, 0, 0, {0, 0, -30, 8}, false},
        {"the source's far edge is not clipped", 64, 64, 64, 64, 60, 0, 20, 8, 0, 0, {60, 0, 80, 8}, false},
        {"32-bit wrap in the far-edge test", 64, 64, 64, 64, 0, 0, 10, 4, INT_MAX, 0, {0, 0, 10, 4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceDouble* from = Texture(c.sourceW, c.sourceH);
        SurfaceDouble* to = Texture(c.destinationW, c.destinationH);
        // Only the destination is watched, because both kinds of blit are methods of the
        // destination surface.
        Watch(to);
        blits.clear();
        // The exact method list below must cover this one copy and nothing from the rows before
        // it.
        dx->log.Clear();
        const int32_t result = CopySurface(c.sx, c.sy, c.w, c.h, c.x, c.y, Handle(from), Handle(to));
        // An exact list also proves what is absent: no lock, no step to a smaller level and no
        // second blit.
        EXPECT_EQ(dx->log.Methods(), (std::vector<std::string>{"GetSurfaceDesc", "GetSurfaceDesc", "BltFast"}));
        EXPECT_EQ(dx->log.All()[0].object, from->iface()) << "the source is read first";
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0].method, "BltFast");
        // The double keeps arguments unsigned, so a negative origin such as -10 is compared by its
        // 32-bit pattern.
        EXPECT_EQ(blits[0].args[0], static_cast<uint32_t>(c.x));
        EXPECT_EQ(blits[0].args[1], static_cast<uint32_t>(c.y));
        EXPECT_EQ(blits[0].args[2], Address(from->iface()));
        EXPECT_EQ(blits[0].args[4], DDBLTFAST_WAIT);
        EXPECT_EQ(blits[0].source, c.source);
        // The double's answer to the blit is the export's.
        if (c.accepted) {
            EXPECT_EQ(result, DD_OK);
        } else {
            // The literal has its top bit set and is unsigned, so it needs the cast to equal the
            // negative int32_t result.
            EXPECT_EQ(result, static_cast<int32_t>(0x88760096u)) << "DDERR_INVALIDRECT";
        }
    }
}

TEST_F(Copies, ASingleDestinationGetsOneBltFastAndItsResult) {
    SurfaceDouble* from = Texture(16, 16);
    SurfaceDouble* to = Texture(16, 16);
    auto* src = reinterpret_cast<uint32_t*>(from->memory.data());
    auto* dst = reinterpret_cast<uint32_t*>(to->memory.data());
    // Each source pixel holds its own index, row * 16 + column, so a value read back tells where
    // it came from. The added 0x10000 keeps pixel 0 from looking like an untouched destination
    // pixel, which is 0.
    for (int i = 0; i < 256; ++i) src[i] = 0x10000 + i;
    // Source columns 0..14 (x = -5, width 20) would land at destination
    // columns 3..17; the copy is cut at the width, to columns 3..15.
    EXPECT_EQ(CopySurface(-5, 2, 20, 4, 3, 1, Handle(from), Handle(to)), DD_OK);
    // Source y 2 lands at destination y 1, so column 3 of that row holds source row 2, column 0,
    // which is 0x10020. The last column, 15, holds source column 12, which is 0x1002C.
    EXPECT_EQ(dst[1 * 16 + 3], 0x10000u + 2 * 16 + 0);
    EXPECT_EQ(dst[1 * 16 + 15], 0x10000u + 2 * 16 + 12);
    // These two pixels lie just outside the copy: column 2 is left of it, and row 5 is the first
    // below rows 1 to 4.
    EXPECT_EQ(dst[1 * 16 + 2], 0u);
    EXPECT_EQ(dst[5 * 16 + 3], 0u);

    to->Fail("BltFast", DDERR_SURFACEBUSY);
    EXPECT_EQ(CopySurface(0, 0, 4, 4, 0, 0, Handle(from), Handle(to)), DDERR_SURFACEBUSY);
    // The log still covers both copies, so this also shows that a failing BltFast is not retried
    // as a Blt.
    EXPECT_EQ(dx->log.Count("Blt"), 0);
}

// Each rectangle is the one above it divided by two, and only a right or bottom that reaches 0 is
// raised to 1. In "odd coordinates", {1, 2, 4, 3} gives {0, 1, 2, 1}: the bottom is already 1 and
// stays, although the rectangle is then empty. The next level's bottom would be 0 and becomes 1.
TEST_F(Copies, EveryLevelOfAMipMappedDestinationGetsTheSameSourceInAHalvedRectangle) {
    const struct {
        const char* what;
        int levels;
        int32_t x, y, w, h;
        // One rectangle per level, top first. Halving is a signed division that drops the
        // fraction: -3 gives -1 and -5 gives -2, where an arithmetic shift would give -2 and -3.
        std::vector<RECT> rects;
        bool outside = false;  // a rectangle the double refuses (empty or outside): it is told to accept it (S_FALSE)
    } cases[] = {
        {"three levels", 3, 8, 8, 64, 64, {{8, 8, 72, 72}, {4, 4, 36, 36}, {2, 2, 18, 18}}},
        {"right and bottom raised back to 1", 4, 0, 0, 1, 1, {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}},
        {"odd coordinates", 4, 3, 5, 6, 2, {{3, 5, 9, 7}, {1, 2, 4, 3}, {0, 1, 2, 1}, {0, 0, 1, 1}}, true},
        {"toward zero below zero", 4, -3, -5, 10, 12, {{-3, -5, 7, 7}, {-1, -2, 3, 3}, {0, -1, 1, 1}, {0, 0, 1, 1}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceDouble* from = Texture(128, 128);
        SurfaceDouble* to = Texture(128, 128, c.levels);
        const auto levels = Dx7Double::Levels(*to);
        Watch(to);
        // A positive result counts as success, so the copy goes on to the next level, and its
        // final result is still 0 and not this 1.
        if (c.outside)
            for (SurfaceDouble* level : levels) level->FailAlways("Blt", 1);
        blits.clear();
        dx->log.Clear();
        EXPECT_EQ(CopySurface(0, 0, c.w, c.h, c.x, c.y, Handle(from), Handle(to)), 0);
        // Fatal on a mismatch, because the loop below indexes both the expected rectangles and the
        // levels by blit number.
        ASSERT_EQ(blits.size(), c.rects.size());
        for (size_t i = 0; i < blits.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "level " << i);
            EXPECT_EQ(blits[i].surface, levels[i]->iface());
            EXPECT_EQ(blits[i].method, "Blt");
            EXPECT_EQ(blits[i].destination, c.rects[i]);
            // The source rectangle is never halved, so each level is scaled from the full-size
            // source and not from the level above.
            EXPECT_EQ(blits[i].source, (RECT{0, 0, c.w, c.h}));
            EXPECT_EQ(blits[i].args[1], Address(from->iface()));
            EXPECT_EQ(blits[i].args[3], DDBLT_WAIT);
            EXPECT_FALSE(blits[i].hasEffects);
        }
        // The last step finds no smaller level: the end of the chain.
        EXPECT_EQ(dx->log.Count("GetAttachedSurface"), c.levels);
        // Equal counts rule out both a level reference left unreleased and one released twice.
        for (SurfaceDouble* level : levels) EXPECT_EQ(level->refs(), level->expectedRefs());
    }
}

// A description built as CreateSurface builds it, with a mip count of its own.
SurfaceDouble* MipTexture(Dx7Double& dx, DWORD size, DWORD mipCount) {
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT,
                        DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY);
    desc.dwWidth = desc.dwHeight = size;
    // DDSD_MIPMAPCOUNT in the flags above marks this field as valid, so even a count of 1 is
    // stated by the description and selects the mip-mapped path.
    desc.dwMipMapCount = mipCount;
    desc.ddpfPixelFormat = format::X8R8G8B8();
    return dx.NewSurface(desc);
}

TEST_F(Copies, AMipCountOfOneWritesTheTopAndReportsNotFound) {
    SurfaceDouble* from = Texture(16, 16);
    SurfaceDouble* to = MipTexture(*dx, 16, 1);
    Watch(to);
    // A failure code here does not mean that nothing was copied: the top level has been written.
    // In longer chains the same "not found" marks the normal end and gives 0.
    EXPECT_EQ(CopySurface(0, 0, 16, 16, 0, 0, Handle(from), Handle(to)), DDERR_NOTFOUND);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].method, "Blt");
}

TEST_F(Copies, AChainLongerThanItsMipCountStopsAtTheCountAndGivesTheLastLevelBack) {
    SurfaceDouble* from = Texture(32, 32);
    SurfaceDouble* to = Texture(32, 32, 4);
    const auto levels = Dx7Double::Levels(*to);
    // Four levels remain attached while the description now states two, so the count and the real
    // chain disagree and the count has to win.
    to->desc.dwMipMapCount = 2;
    Watch(to);
    EXPECT_EQ(CopySurface(0, 0, 32, 32, 0, 0, Handle(from), Handle(to)), 0);
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[1].surface, levels[1]->iface());
    // The levels that were never written are checked too, so a reference taken by a step past the
    // second level would show here.
    for (SurfaceDouble* level : levels) EXPECT_EQ(level->refs(), level->expectedRefs());
}

// Blits and steps alternate down the chain. For "step from the second level" the order is blit,
// step, blit, failing step, so two blits are seen and two levels keep their new pixels.
TEST_F(Copies, AFailingStepEndsTheCopyWithItsResultAndKeepsTheLevelsWritten) {
    const HRESULT kBusy = DDERR_SURFACEBUSY;
    const struct {
        const char* what;
        int level;            // the level whose method fails
        const char* method;
        int blitsMade;        // blits that reached a level, the failing one included
    } cases[] = {
        {"top level blit", 0, "Blt", 1},
        {"first step down", 0, "GetAttachedSurface", 1},
        {"second level blit", 1, "Blt", 2},
        {"step from the second level", 1, "GetAttachedSurface", 2},
        {"third level blit", 2, "Blt", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceDouble* from = Texture(64, 64);
        SurfaceDouble* to = Texture(64, 64, 4);
        const auto levels = Dx7Double::Levels(*to);
        Watch(to);
        blits.clear();
        // GetAttachedSurface is called on the larger level, so a failing step down from the top is
        // set on level 0, not on the level it would have returned.
        levels[c.level]->Fail(c.method, kBusy);
        // Only "not found" may end a chain quietly; another code from a step has to come back
        // unchanged.
        EXPECT_EQ(CopySurface(0, 0, 64, 64, 0, 0, Handle(from), Handle(to)), kBusy);
        EXPECT_EQ(static_cast<int>(blits.size()), c.blitsMade);
        // A copy that stops halfway still holds the level it had reached and must release it on
        // the way out.
        for (SurfaceDouble* level : levels) EXPECT_EQ(level->refs(), level->expectedRefs());
    }
}

TEST_F(Copies, CopySurfaceFXPassesItsEffectsRecordToEveryBlit) {
    // One level matters as much as three here: this export uses Blt even for a single destination,
    // where CopySurface would use BltFast.
    for (int levels : {1, 3}) {
        SCOPED_TRACE(testing::Message() << levels << " levels");
        SurfaceDouble* from = Texture(32, 32);
        SurfaceDouble* to = Texture(32, 32, levels);
        Watch(to);
        blits.clear();
        const DWORD kMirror = 0x2;  // DDBLTFX_MIRRORLEFTRIGHT
        EXPECT_EQ(CopySurfaceFX(0, 0, 16, 16, 4, 4, Handle(from), Handle(to), kMirror, 0x00CC0020), 0);
        ASSERT_EQ(blits.size(), static_cast<size_t>(levels));
        // Starts zeroed and is compared byte for byte, so each field the copy does not set has to
        // be zero in its record.
        DDBLTFX expected{};
        expected.dwSize = 100;
        expected.dwDDFX = kMirror;
        expected.dwROP = 0x00CC0020;
        for (const BlitSeen& b : blits) {
            EXPECT_EQ(b.method, "Blt");
            EXPECT_EQ(b.args[3], DDBLT_DDFX | DDBLT_WAIT);
            // Without a record the copied effects would be all zero, and the comparison below
            // would fail for a misleading reason.
            ASSERT_TRUE(b.hasEffects);
            EXPECT_EQ(std::memcmp(&b.effects, &expected, sizeof expected), 0);
            EXPECT_EQ(b.source, (RECT{0, 0, 16, 16}));
        }
        EXPECT_EQ(blits[0].destination, (RECT{4, 4, 20, 20}));
    }
}

TEST_F(Copies, RawSurfacesAreUsedAsGivenAndTheSourceIsTestedFirst) {
    SurfaceDouble* texture = Texture(16, 16);
    SurfaceDouble* raw = Texture(16, 16);
    Watch(texture);
    // Both surfaces are watched because each serves once as the destination.
    Watch(raw);
    const uint32_t t = Handle(texture);
    // Frame 0 is empty while frame 1 holds a usable surface, so a copy that fell back to another
    // frame would succeed instead of being refused.
    const uint32_t emptyFrame0 = [&] {
        textures.emplace_back(std::make_unique<HostTexture>());
        textures.back()->AddEmptyFrame();
        textures.back()->AddFrame(texture->iface());  // frame 1 is never used
        return textures.back()->handle();
    }();

    EXPECT_EQ(CopySurfaceDXtoZiv(0, 0, 8, 8, 1, 1, raw->iface(), t), DD_OK);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].surface, texture->iface());
    EXPECT_EQ(blits[0].args[2], Address(raw->iface()));
    EXPECT_EQ(CopySurfaceZivtoDX(0, 0, 8, 8, 1, 1, t, raw->iface()), DD_OK);
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[1].surface, raw->iface());
    EXPECT_EQ(blits[1].args[2], Address(texture->iface()));
    EXPECT_EQ(raw->refs(), raw->expectedRefs());

    // The copies in the table run while the array is being built, not in the loop after it, so the
    // log has to be emptied before the array.
    dx->log.Clear();
    const struct {
        const char* what;
        int32_t result, expected;
    } refusals[] = {
        {"DXtoZiv, no raw source", CopySurfaceDXtoZiv(0, 0, 8, 8, 0, 0, nullptr, t), 1},
        {"DXtoZiv, no destination", CopySurfaceDXtoZiv(0, 0, 8, 8, 0, 0, raw->iface(), 0), 2},
        {"DXtoZiv, neither", CopySurfaceDXtoZiv(0, 0, 8, 8, 0, 0, nullptr, 0), 1},
        {"ZivtoDX, no raw destination", CopySurfaceZivtoDX(0, 0, 8, 8, 0, 0, t, nullptr), 2},
        {"ZivtoDX, no source", CopySurfaceZivtoDX(0, 0, 8, 8, 0, 0, 0, raw->iface()), 1},
        {"ZivtoDX, neither", CopySurfaceZivtoDX(0, 0, 8, 8, 0, 0, 0, nullptr), 1},
        {"CopySurface, source frame 0 empty", CopySurface(0, 0, 8, 8, 0, 0, emptyFrame0, t), 1},
        {"CopySurface, destination frame 0 empty", CopySurface(0, 0, 8, 8, 0, 0, t, emptyFrame0), 2},
        {"CopySurface, record without a surface", CopySurface(0, 0, 8, 8, 0, 0, t, Handle(nullptr)), 2},
        {"CopySurfaceFX, source handle 0", CopySurfaceFX(0, 0, 8, 8, 0, 0, 0, t, 2, 0), 1},
        {"CopySurfaceFX, destination handle 0", CopySurfaceFX(0, 0, 8, 8, 0, 0, t, 0, 2, 0), 2},
    };
    for (const auto& r : refusals) EXPECT_EQ(r.result, r.expected) << r.what;
    EXPECT_TRUE(dx->log.All().empty()) << "refused before any call";
}

TEST_F(Copies, ClearTextureFillsTheTopLevelWithTheRawValue) {
    // Two bytes per pixel show how a wider fill value is cut down, and a second level shows
    // whether the fill goes below the top.
    SurfaceDouble* top = dx->NewTexture(8, 8, format::R5G6B5(), 2);
    const auto levels = Dx7Double::Levels(*top);
    Watch(top);
    EXPECT_EQ(ClearTexture(Handle(top), 0xABCD1234), DD_OK);
    ASSERT_EQ(blits.size(), 1u);
    // The last argument is the address of the effects record, which a test cannot predict, so it
    // is compared with itself. The record's contents are checked separately below.
    EXPECT_EQ(blits[0].args, (std::vector<uint32_t>{0, 0, 0, DDBLT_COLORFILL | DDBLT_WAIT, blits[0].args[4]}));
    DDBLTFX expected{};
    expected.dwSize = 100;
    expected.dwFillColor = 0xABCD1234;
    EXPECT_EQ(std::memcmp(&blits[0].effects, &expected, sizeof expected), 0);
    uint16_t pixel;
    // Row 3, byte 6 is pixel 3 at two bytes each. Rows are stepped by lPitch, which need not equal
    // the width in bytes.
    std::memcpy(&pixel, &top->memory[3 * top->desc.lPitch + 6], 2);
    EXPECT_EQ(pixel, 0x1234) << "the value's low 16 bits, as the 16-bit format holds it";
    EXPECT_EQ(levels[1]->memory, std::vector<uint8_t>(levels[1]->memory.size(), 0)) << "smaller levels untouched";

    top->Fail("Blt", DDERR_SURFACEBUSY);
    EXPECT_EQ(ClearTexture(Handle(top), 0), DDERR_SURFACEBUSY);
    dx->log.Clear();
    // A zero handle and a record without a surface give the same 1, and neither reaches
    // DirectDraw.
    EXPECT_EQ(ClearTexture(0, 0), 1);
    EXPECT_EQ(ClearTexture(Handle(nullptr), 0), 1);
    EXPECT_TRUE(dx->log.All().empty());
}

// ---------------------------------------------------------------- where Windows answers otherwise

// A colour fill of a DXT texture is E_NOTIMPL on Windows (Wine:
// DDERR_INVALIDPARAMS); ClearTexture returns it and changes nothing.
TEST_F(Copies, ClearTextureOfADxtTextureReturnsWindowsRefusal) {
    for (int n : {1, 3, 5}) {
        SCOPED_TRACE(n);
        SurfaceDouble* dxt = dx->NewTexture(16, 16, format::Dxt(n), 3);
        // A known pattern on each level, different from the fill value, makes a partial write
        // visible even though the call reports a refusal.
        for (SurfaceDouble* level : Dx7Double::Levels(*dxt)) std::fill(level->memory.begin(), level->memory.end(), 0x5A);
        EXPECT_EQ(ClearTexture(Handle(dxt), 0xFFFFFFFF), E_NOTIMPL);
        for (SurfaceDouble* level : Dx7Double::Levels(*dxt))
            EXPECT_EQ(level->memory, std::vector<uint8_t>(level->memory.size(), 0x5A));
    }
}

// The copies onto a DXT chain whose last levels are 2 × 2 and 1 × 1: Windows
// takes every level's rectangle, on the 4-pixel grid or off it, so each copy
// goes through every level and gives 0 (Wine refuses a rectangle off the
// grid inside a larger level with D3DERR_INVALIDCALL).
TEST_F(Copies, CopiesOntoADxtChainReachEveryLevelDownTo1x1) {
    const struct {
        const char* what;
        int32_t size;  // of the copied square
        // A square of 6 halves to 3 and then 1; the next halving gives 0, which is raised to 1, so
        // the last three levels share {0, 0, 1, 1}.
        std::vector<RECT> rectangles;
    } cases[] = {
        {"the whole chain", 16, {{0, 0, 16, 16}, {0, 0, 8, 8}, {0, 0, 4, 4}, {0, 0, 2, 2}, {0, 0, 1, 1}}},
        {"a square off the grid", 6, {{0, 0, 6, 6}, {0, 0, 3, 3}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One pass for each of the four copy exports. They must agree on result, levels and
        // rectangles, so they share one table of expectations.
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(kind);
            SurfaceDouble* from = Texture(16, 16);
            SurfaceDouble* to = dx->NewTexture(16, 16, format::Dxt(1), 5);
            const auto levels = Dx7Double::Levels(*to);
            // Makes sure the chain really ends at 1 × 1 (16, 8, 4, 2, 1), since the small levels
            // are the ones under test.
            ASSERT_EQ(levels.back()->width(), 1u);
            Watch(to);
            blits.clear();
            const int32_t n = c.size;
            int32_t result = 0;
            switch (kind) {
                case 0: result = CopySurface(0, 0, n, n, 0, 0, Handle(from), Handle(to)); break;
                case 1: result = CopySurfaceDXtoZiv(0, 0, n, n, 0, 0, from->iface(), Handle(to)); break;
                case 2: result = CopySurfaceZivtoDX(0, 0, n, n, 0, 0, Handle(from), to->iface()); break;
                case 3: result = CopySurfaceFX(0, 0, n, n, 0, 0, Handle(from), Handle(to), 0, 0x00CC0020); break;
            }
            EXPECT_EQ(result, 0);
            ASSERT_EQ(blits.size(), levels.size());
            for (size_t i = 0; i < levels.size(); ++i) {
                EXPECT_EQ(blits[i].surface, levels[i]->iface()) << "level " << i;
                EXPECT_EQ(blits[i].destination, c.rectangles[i]) << "level " << i;
            }
            for (SurfaceDouble* level : levels) EXPECT_EQ(level->refs(), level->expectedRefs());
        }
    }
}

// A copy from the game's own surface of another DirectDraw object onto a mip
// chain: Windows copies a system-memory surface of the same format (Wine:
// E_NOTIMPL), and neither converts a format between two objects.
TEST_F(Copies, ASurfaceOfAnotherDirectDrawObjectIsCopiedWithoutAConversion) {
    vx::testing::DirectDrawDouble* other = dx->NewDirectDraw();
    SurfaceDouble* same = dx->NewPlainSurface(8, 8, format::X8R8G8B8(), other);
    // Same size and same owner as `same`, so the pixel format is the only thing that can explain a
    // different result.
    SurfaceDouble* converted = dx->NewPlainSurface(8, 8, format::R5G6B5(), other);
    std::fill(same->memory.begin(), same->memory.end(), 0x7F);
    SurfaceDouble* to = Texture(8, 8, 2);
    EXPECT_EQ(CopySurfaceDXtoZiv(0, 0, 8, 8, 0, 0, same->iface(), Handle(to)), 0);
    EXPECT_EQ(to->memory, std::vector<uint8_t>(to->memory.size(), 0x7F));
    // The refusal comes from the first blit, on the top level, and is returned as it is.
    EXPECT_EQ(CopySurfaceDXtoZiv(0, 0, 8, 8, 0, 0, converted->iface(), Handle(to)), E_NOTIMPL);
}

// X1R5G5B5 onto an A1R5G5B5 mip chain (Blt on every level): the X bit lands
// as the alpha, as Windows copies it (Wine sets the alpha).
TEST_F(Copies, X1R5G5B5OntoA1R5G5B5KeepsTheXBit) {
    SurfaceDouble* from = dx->NewTexture(4, 4, format::X1R5G5B5());
    SurfaceDouble* to = dx->NewTexture(4, 4, format::A1R5G5B5(), 2);
    for (size_t i = 0; i + 1 < from->memory.size(); i += 2) {
        // Both words have the same colour bits and differ only in the top bit. The first pixel is
        // 0x03E0, the second 0x83E0 and so on, so both states of the bit are covered.
        const uint16_t word = (i / 2) % 2 ? 0x83E0 : 0x03E0;  // X bit 1, then 0
        std::memcpy(&from->memory[i], &word, 2);
    }
    EXPECT_EQ(CopySurface(0, 0, 4, 4, 0, 0, Handle(from), Handle(to)), 0);
    // A copy that forced the alpha on would turn each 0x03E0 into 0x83E0 and fail here. The two
    // surfaces have equal size, so the top level is copied without scaling.
    EXPECT_EQ(to->memory, from->memory);
}

}  // namespace
