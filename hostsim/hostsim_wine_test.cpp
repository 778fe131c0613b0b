// The host simulator itself, against Wine's real DirectX 7: the objects it
// builds, the host records it lays out, the DLL binding, and the facts about
// Wine's method tables that the attachment tests stand on.
#include <gtest/gtest.h>

#include "handmade.h"
#include "hostsim.h"

namespace hostsim {
namespace {

// Release hands back one line of text for each object that still has references, so the empty list
// at the end is the proof that nothing leaked. Both getters used here add a reference to what they
// return, and the test must drop those before it asks the host to let go.
TEST(HostDevice, CreatesATnLHalDeviceOnAnOffscreenRenderTargetAndReleasesEverything) {
    HostDevice host;
    EXPECT_TRUE(IsEqualGUID(host.deviceType, IID_IDirect3DTnLHalDevice));

    // DirectDraw checks dwSize to tell which structure it was given, so it has to be set before
    // the call.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(host.renderTarget->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 256u);
    EXPECT_EQ(desc.dwHeight, 256u);
    // The mask leaves out whatever other capability bits the surface reports; just these three
    // have to be present.
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_OFFSCREENPLAIN),
              DWORD(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_OFFSCREENPLAIN));

    DDSCAPS2 zcaps{};
    zcaps.dwCaps = DDSCAPS_ZBUFFER;
    IDirectDrawSurface7* depth = nullptr;
    ASSERT_EQ(host.renderTarget->GetAttachedSurface(&zcaps, &depth), DD_OK);
    EXPECT_EQ(depth, host.depthBuffer);
    depth->Release();

    IDirectDrawSurface7* target = nullptr;
    ASSERT_EQ(host.device->GetRenderTarget(&target), D3D_OK);
    EXPECT_EQ(target, host.renderTarget);
    target->Release();

    EXPECT_EQ(host.Release(), std::vector<std::string>{});
}

TEST(HostDevice, ReportsAReferenceLeftBehind) {
    HostDevice host;
    // The extra reference stands in for a leak. The pointer is copied first so that the test can
    // still drop it once the host has let go of its own.
    host.renderTarget->AddRef();
    IDirectDrawSurface7* kept = host.renderTarget;
    std::vector<std::string> leaks = host.Release();
    // A surface keeps the DirectDraw object that made it alive: the render
    // target and the depth buffer attached to it hold one reference each.
    EXPECT_EQ(leaks, (std::vector<std::string>{"render target: 1 references left",
                                               "IDirectDraw7: 2 references left"}));
    // A result of 0 shows that the test held the last reference, and dropping it frees the surface
    // after the leak was reported.
    EXPECT_EQ(kept->Release(), 0u);
}

TEST(HostDevice, RendersAFrameThatReadsBack) {
    HostDevice host;
    // Each vertex is x, y, z, reciprocal w and colour, already in screen coordinates. The indices
    // make two triangles, 0-1-2 and 0-2-3, which together fill the square from 64 to 192.
    std::vector<Vertex> quad = {
        {64, 64, 0.5f, 1, 0xFFFF0000}, {192, 64, 0.5f, 1, 0xFFFF0000},
        {192, 192, 0.5f, 1, 0xFFFF0000}, {64, 192, 0.5f, 1, 0xFFFF0000},
    };
    RenderFrame(host, 0xFF0000FF, quad, {0, 1, 2, 0, 2, 3});
    // The centre lies on the diagonal where the two triangles meet, so a gap between them would
    // show here. The other two points lie outside the square and keep the clear colour. Pixels
    // read back without alpha: 0xFFFF0000 returns as 0xFF0000.
    EXPECT_EQ(host.ReadPixel(host.renderTarget, 128, 128), 0xFF0000u);
    EXPECT_EQ(host.ReadPixel(host.renderTarget, 10, 10), 0x0000FFu);
    EXPECT_EQ(host.ReadPixel(host.renderTarget, 250, 128), 0x0000FFu);
}

// ---------------------------------------------------------------- Wine's tables

// The helper the read-only checks rest on: every protection that lets a
// write through counts, with or without the modifier bits, and none other.
TEST(PageProtection, WritableProtectionsAreTheFourThatLetAWriteThrough) {
    // The modifiers are bits added to a base protection, so a helper that compared the whole value
    // with PAGE_READWRITE would pass for modifier 0 and fail for PAGE_READWRITE | PAGE_GUARD.
    for (DWORD modifier : {DWORD(0), DWORD(PAGE_GUARD), DWORD(PAGE_NOCACHE), DWORD(PAGE_WRITECOMBINE)}) {
        SCOPED_TRACE(Hex(modifier));
        for (DWORD writable : {DWORD(PAGE_READWRITE), DWORD(PAGE_WRITECOPY), DWORD(PAGE_EXECUTE_READWRITE),
                               DWORD(PAGE_EXECUTE_WRITECOPY)})
            EXPECT_TRUE(IsWritableProtection(writable | modifier)) << Hex(writable);
        for (DWORD readOnly : {DWORD(PAGE_NOACCESS), DWORD(PAGE_READONLY), DWORD(PAGE_EXECUTE), DWORD(PAGE_EXECUTE_READ)})
            EXPECT_FALSE(IsWritableProtection(readOnly | modifier)) << Hex(readOnly);
    }
    // And on real pages, read back with PageProtection.
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(IsWritableProtection(PageProtection(page))) << Hex(PageProtection(page));
    DWORD old = 0;
    // VirtualProtect fails without a place to store the former protection, so `old` is passed
    // although its value isn't used.
    ASSERT_TRUE(VirtualProtect(page, 4096, PAGE_READONLY, &old));
    EXPECT_FALSE(IsWritableProtection(PageProtection(page))) << Hex(PageProtection(page));
    ASSERT_TRUE(VirtualProtect(page, 4096, PAGE_EXECUTE_READWRITE, &old));
    EXPECT_TRUE(IsWritableProtection(PageProtection(page))) << Hex(PageProtection(page));
    // MEM_RELEASE demands a size of 0 and frees the whole reservation.
    VirtualFree(page, 0, MEM_RELEASE);
}

// Two devices made alike share one table, so a change written into it through one device is seen
// by the other. The device made with the third option set has a table of its own, which such a
// change would not reach.
TEST(WineMethodTables, LieInReadOnlyPagesAndAreSharedButForFpuPreserveDevices) {
    HostDevice first;
    HostDevice second;
    HostDevice fpu(DeviceOptions{256, 256, true});

    // The casts bring three unrelated interface types to one pointer type, so a single loop can
    // check them.
    for (const void* object : {static_cast<const void*>(first.device), static_cast<const void*>(first.directDraw),
                               static_cast<const void*>(first.direct3D)}) {
        EXPECT_FALSE(IsWritableProtection(PageProtection(MethodTable(object))))
            << Hex(PageProtection(MethodTable(object)));
    }
    EXPECT_EQ(MethodTable(first.device), MethodTable(second.device));
    EXPECT_EQ(MethodTable(first.directDraw), MethodTable(second.directDraw));
    EXPECT_NE(MethodTable(first.device), MethodTable(fpu.device));
    EXPECT_FALSE(IsWritableProtection(PageProtection(MethodTable(fpu.device))));
}

// ---------------------------------------------------------------- host records

TEST(HostRecords, TextureHandleLeadsThroughTheObjectAndFrameListToFilledRecords) {
    HostDevice host;
    HostTexture texture;
    IDirectDrawSurface7* big = host.CreateSurface(DDSCAPS_TEXTURE, 64, 32, host.Color(255, 0, 0));
    IDirectDrawSurface7* small = host.CreateSurface(DDSCAPS_TEXTURE, 16, 8, host.Color(0, 255, 0));
    texture.frames.AddFrame(big);
    // The empty frame sits in the middle on purpose: it must take up index 1 as a zero entry,
    // leaving the small surface at index 2 instead of closing the gap.
    texture.frames.AddEmptyFrame();
    texture.frames.AddFrame(small);

    // Follows the raw words as a reader of the records would: word 0 of the handle is the object's
    // address, word 3 of the object (byte 12) is the frame list's, and each list entry is a
    // record's address or 0. Addresses are held in 32-bit words, so this works in a 32-bit build.
    const uint32_t* handle = reinterpret_cast<const uint32_t*>(texture.handle());
    const uint32_t* object = reinterpret_cast<const uint32_t*>(handle[0]);
    const uint32_t* list = reinterpret_cast<const uint32_t*>(object[3]);
    EXPECT_EQ(list[1], 0u);

    struct Case {
        int frame;
        IDirectDrawSurface7* surface;
        uint32_t width, height;
    } cases[] = {{0, big, 64, 32}, {2, small, 16, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const FrameRecord& record = *reinterpret_cast<const FrameRecord*>(list[c.frame]);
        EXPECT_EQ(Word(record, FrameOffset::kSurface), reinterpret_cast<uint32_t>(c.surface));
        EXPECT_EQ(Word(record, FrameOffset::kWidth), c.width);
        EXPECT_EQ(Word(record, FrameOffset::kHeight), c.height);
        EXPECT_EQ(Word(record, FrameOffset::kBitCount), host.pixelFormat.dwRGBBitCount);
        // A lower bound, because rows may be padded. At 16 bits per pixel the 64-pixel surface
        // needs at least 64 * 16 / 8 = 128 bytes per row, and the 16-pixel one 32.
        EXPECT_GE(Word(record, FrameOffset::kPitch), c.width * host.pixelFormat.dwRGBBitCount / 8);
        EXPECT_NE(Word(record, FrameOffset::kPixels), 0u);
        EXPECT_EQ(Word(record, FrameOffset::kRedMask), host.pixelFormat.dwRBitMask);
        EXPECT_EQ(Word(record, FrameOffset::kGreenMask), host.pixelFormat.dwGBitMask);
        EXPECT_EQ(Word(record, FrameOffset::kBlueMask), host.pixelFormat.dwBBitMask);
        EXPECT_EQ(texture.frames.surface(c.frame), c.surface);
    }
}

TEST(HostRecords, ImageHandleHoldsTheFrameListAtByteFour) {
    HostDevice host;
    HostImage image;
    IDirectDrawSurface7* surface = host.CreateSurface(DDSCAPS_OFFSCREENPLAIN, 8, 8, 0);
    image.frames.AddFrame(surface);
    const uint32_t* handle = reinterpret_cast<const uint32_t*>(image.handle());
    // Word 1 is byte 4. Unlike a texture handle, this one points straight at the list, with no
    // object in between.
    const uint32_t* list = reinterpret_cast<const uint32_t*>(handle[1]);
    EXPECT_EQ(list, reinterpret_cast<const uint32_t*>(image.frames.address()));
    EXPECT_EQ(Word(*reinterpret_cast<const FrameRecord*>(list[0]), FrameOffset::kSurface),
              reinterpret_cast<uint32_t>(surface));
}

TEST(HostRecords, AFrameRecordOwnsOneReferenceToItsSurface) {
    HostDevice host;
    IDirectDrawSurface7* surface = host.CreateSurface(DDSCAPS_TEXTURE, 8, 8, 0);
    surface->AddRef();  // the test's own, besides the one the record takes over
    {
        // The inner scope destroys the texture, and with it the record's reference, before the
        // last check.
        HostTexture texture;
        texture.frames.AddFrame(surface);
        // One reference is the test's and one the record's. AddFrame takes over the reference that
        // CreateSurface gave; had it added another, the count would be 3.
        EXPECT_EQ(RefCount(surface), 2u);
    }
    EXPECT_EQ(surface->Release(), 0u);
}

// ---------------------------------------------------------------- the DLL, as the runtime loads it

TEST(Library, BindsEveryExportByDecoratedNameOnlyAndUnloads) {
    {
        // The library must go out of scope before the last check, which expects the DLL to be gone
        // from the process.
        Library library(Library::BesideProgram("vornex.dll"));
        for (const std::string& name : kVornexExports) {
            SCOPED_TRACE(name);
            void* entry = library.Find(name.c_str());
            EXPECT_NE(entry, nullptr);
            EXPECT_TRUE(library.Contains(entry));
            // Neither the plain name nor mingw's internal Name@N is exported.
            std::string plain = name.substr(1, name.find('@') - 1);
            // For a name such as "_Name@4", the first lookup asks for "Name" and the second for
            // "Name@4".
            EXPECT_EQ(library.Find(plain.c_str()), nullptr);
            EXPECT_EQ(library.Find(name.substr(1).c_str()), nullptr);
        }
        EXPECT_NO_THROW(Vornex{library});
        EXPECT_EQ(Vornex{library}.MyLastError(), 0);
        // GetModuleHandleA doesn't raise the load count, so asking here can't keep the DLL loaded
        // past the scope.
        EXPECT_NE(GetModuleHandleA("vornex.dll"), nullptr);
    }
    EXPECT_EQ(GetModuleHandleA("vornex.dll"), nullptr);
}

TEST(Library, FailsLoudlyForAMissingNameOrFile) {
    Library library(Library::BesideProgram("vornex.dll"));
    // Address throws for a missing name, where Find returns null. The exception is caught by hand
    // because its text must name the export that was asked for.
    try {
        library.Address("_NoSuchCommand@4");
        ADD_FAILURE() << "a missing export was bound";
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find("_NoSuchCommand@4"), std::string::npos) << e.what();
    }
    EXPECT_THROW(Library(Library::BesideProgram("no-such-library.dll")), HostError);
}

// ---------------------------------------------------------------- hand-made objects

TEST(Handmade, TablesTakeTheRequestedProtectionAndCountReferences) {
    // A new object per pass keeps the failure result set at the end of one pass from reaching the
    // next.
    for (DWORD protection : {DWORD(PAGE_READWRITE), DWORD(PAGE_READONLY)}) {
        SCOPED_TRACE(Hex(protection));
        Handmade made(protection);
        EXPECT_EQ(PageProtection(made.deviceTable()), protection);
        EXPECT_EQ(MethodTable(made.device()), made.deviceTable());
        EXPECT_EQ(MethodTable(made.directDraw()), made.directDrawTable());

        IDirectDrawSurface7* target = nullptr;
        ASSERT_EQ(made.device()->GetRenderTarget(&target), D3D_OK);
        EXPECT_EQ(target, made.renderTarget());
        // The count goes from 1 to 2 because GetRenderTarget adds a reference for its caller, as
        // the real interface does.
        EXPECT_EQ(made.renderTargetReferences(), 2u);
        EXPECT_EQ(target->Release(), 1u);

        // With a failure set, the call returns that code and adds no reference, so there is
        // nothing to release afterwards.
        made.getRenderTargetResult = DDERR_GENERIC;
        EXPECT_EQ(made.device()->GetRenderTarget(&target), DDERR_GENERIC);
        EXPECT_EQ(made.renderTargetReferences(), 1u);
    }
}

}  // namespace
}  // namespace hostsim
