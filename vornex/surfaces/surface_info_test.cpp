// Surface inspection on the DirectX 7 double: the masks of every kind of
// format, colour keys as formed and passed, mip counts, the walk to a level
// with its references, the scaled copy, widths, and the enumeration records
// with the once-only depth-buffer address.
#include "surfaces/surface_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/attach.h"
#include "testing/attached_double.h"
#include "testing/host_records.h"

namespace {

using namespace dx;
using vx::testing::AttachedDouble;
using vx::testing::Call;
using vx::testing::DoubleTest;
using vx::testing::Dx7Double;
using vx::testing::HostTexture;
using vx::testing::SurfaceDouble;
using vx::testing::Word;
using Args = std::vector<uint32_t>;
namespace format = vx::testing::format;

// Filler for caller-owned blocks before a call. Zero and -1 are both real answers here, so neither
// could serve to show that a word was left alone.
constexpr uint32_t kUntouched = 0xA5A5A5A5;
constexpr int32_t kRefused = -1;
constexpr HRESULT kSurfaceLost = static_cast<HRESULT>(0x887601C2u);  // DDERR_SURFACELOST

// The exports return int32_t while the expected masks are unsigned. The conversion is modulo 2^32,
// so -1 becomes 0xFFFFFFFF and 0xFF000007 compares without a signed/unsigned mix.
uint32_t U(int32_t value) { return static_cast<uint32_t>(value); }

// A texture handle whose frame 0 is `surface`.
struct Texture {
    // A null surface still adds a frame record, one that holds no surface. That is a different
    // state from a frame without a record, which needs AddEmptyFrame. The handle refers to `host`,
    // so the Texture has to stay alive while the handle is in use.
    explicit Texture(SurfaceDouble* surface) { host.AddFrame(surface ? surface->iface() : nullptr); }
    uint32_t handle() const { return host.handle(); }
    HostTexture host;
};

// Attached fixture that forgets the reported depth buffer before and after each test. That memory
// is process-wide: without the resets, the first test to enumerate would use up the single
// depth-buffer address and the results of later tests would depend on the order they run in.
class Inspection : public AttachedDouble {
protected:
    void SetUp() override {
        AttachedDouble::SetUp();
        vx::ResetSurfaceEnumeration();
    }
    void TearDown() override {
        vx::ResetSurfaceEnumeration();
        AttachedDouble::TearDown();
    }
};

// ---------------------------------------------------------------- masks

TEST_F(Inspection, MasksOfEveryKindOfFormat) {
    struct Case {
        const char* what;
        DDPIXELFORMAT format;
        uint32_t red, green, blue, alpha;
    };
    // The refusal value as it looks after U(). No mask in the table equals 0xFFFFFFFF, so a
    // refusal cannot be mistaken for a mask.
    const uint32_t none = U(kRefused);
    // Alpha is expected as mask plus 7: 0x8000 gives 0x8007 and 0xF000 gives 0xF007. The wrapping
    // row has 0xFFFFFFFC + 7 = 0x100000003, which keeps only its low 32 bits, 3. A8L8 shows that
    // the alpha answer depends on its own format flag and not on DDPF_RGB.
    const Case cases[] = {
        {"X8R8G8B8", format::X8R8G8B8(), 0xFF0000, 0xFF00, 0xFF, none},
        {"A8R8G8B8", format::A8R8G8B8(), 0xFF0000, 0xFF00, 0xFF, 0xFF000007},
        {"R5G6B5", format::R5G6B5(), 0xF800, 0x07E0, 0x001F, none},
        {"A1R5G5B5", format::A1R5G5B5(), 0x7C00, 0x03E0, 0x001F, 0x8007},
        {"A4R4G4B4", format::A4R4G4B4(), 0x0F00, 0x00F0, 0x000F, 0xF007},
        {"an alpha mask that wraps", format::Rgb(32, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFFFC), 0xFF, 0xFF00, 0xFF0000, 3},
        {"DXT1", format::Dxt(1), none, none, none, none},
        {"DXT5", format::Dxt(5), none, none, none, none},
        {"L8", format::L8(), none, none, none, none},
        {"A8L8: alpha without RGB", format::A8L8(), none, none, none, 0xFF07},
        {"V8U8", format::V8U8(), none, none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture texture(dx->NewTexture(16, 16, c.format));
        // Creating the texture may log calls of its own, so the log is emptied to leave just those
        // of the four mask exports.
        dx->log.Clear();
        EXPECT_EQ(U(RedBitMask(texture.handle())), c.red);
        EXPECT_EQ(U(GrnBitMask(texture.handle())), c.green);
        EXPECT_EQ(U(BluBitMask(texture.handle())), c.blue);
        EXPECT_EQ(U(AlphaBitMask(texture.handle())), c.alpha);
        // The whole log is compared, so this also proves that no export locks the surface, walks
        // its chain or changes its reference count.
        EXPECT_EQ(dx->log.Methods(), std::vector<std::string>(4, "GetSurfaceDesc")) << "one read each";
    }
}

TEST_F(Inspection, AFailedDescriptionReadLeavesTheZeroedDescription) {
    SurfaceDouble* surface = dx->NewTexture(64, 32, format::A8R8G8B8(), 3);
    Texture texture(surface);
    // The failure has to last through all seven exports called below, each of which reads the
    // description for itself. The surface really has RGB masks, alpha and three levels, so any
    // answer taken from the true description would show.
    surface->FailAlways("GetSurfaceDesc", kSurfaceLost);
    EXPECT_EQ(RedBitMask(texture.handle()), kRefused);
    EXPECT_EQ(GrnBitMask(texture.handle()), kRefused);
    EXPECT_EQ(BluBitMask(texture.handle()), kRefused);
    EXPECT_EQ(AlphaBitMask(texture.handle()), kRefused);
    // The count is 0 and not -1 because the surface was found; only its description is blank.
    EXPECT_EQ(CountMipMaps(texture.handle()), 0);
    // GetTexInfo differs from the handle exports: it does examine the result of the read, so a
    // failure gives -1 and not the zeroed width.
    EXPECT_EQ(GetTexInfo(surface->iface()), kRefused);
    // One word more than GetSurfaceCaps writes; the sixth must keep the filler.
    std::array<uint32_t, 6> block;
    block.fill(kUntouched);
    EXPECT_EQ(GetSurfaceCaps(texture.handle(), 0, block.data()), 0);
    EXPECT_EQ(block, (std::array<uint32_t, 6>{0, 0, 0, 0, 0, kUntouched}));
}

// ---------------------------------------------------------------- refusals

// Every export that starts from a texture handle, called for its refusal.
struct HandleExport {
    const char* name;
    // One signature for every export, so that a single loop can drive them all. Results are
    // widened to a plain word, which lets an address and an HRESULT be compared alike; `block` is
    // ignored by the entries that write nothing to the caller.
    std::function<uint32_t(uint32_t texture, uint32_t* block)> call;
    uint32_t noRecord;   // handle 0, or frame 0 without a record
    uint32_t noSurface;  // a record that holds no surface
};

// Levels 0 and 2 are both listed for the two level-taking exports, because the refusal must come
// before the choice between answering with the top level and walking the chain. Only the
// GetMipMapAddress rows have different values for the two kinds of refusal. A new export that
// takes a texture handle needs a row here.
std::vector<HandleExport> HandleExports() {
    const uint32_t refused = U(kRefused);
    return {
        {"RedBitMask", [](uint32_t t, uint32_t*) { return U(RedBitMask(t)); }, refused, refused},
        {"GrnBitMask", [](uint32_t t, uint32_t*) { return U(GrnBitMask(t)); }, refused, refused},
        {"BluBitMask", [](uint32_t t, uint32_t*) { return U(BluBitMask(t)); }, refused, refused},
        {"AlphaBitMask", [](uint32_t t, uint32_t*) { return U(AlphaBitMask(t)); }, refused, refused},
        {"GetSrcColorKey",
         [](uint32_t t, uint32_t* b) { return U(GetSrcColorKey(t, reinterpret_cast<DDCOLORKEY*>(b))); }, refused,
         refused},
        {"SetSrcColorKey", [](uint32_t t, uint32_t*) { return U(SetSrcColorKey(t, 255, 0, 255)); }, refused, refused},
        {"SetDestColorKey", [](uint32_t t, uint32_t*) { return U(SetDestColorKey(t, 255, 0, 255)); }, refused,
         refused},
        {"CountMipMaps", [](uint32_t t, uint32_t*) { return U(CountMipMaps(t)); }, refused, refused},
        {"GetSurfaceCaps level 0", [](uint32_t t, uint32_t* b) { return U(GetSurfaceCaps(t, 0, b)); }, refused,
         refused},
        {"GetSurfaceCaps level 2", [](uint32_t t, uint32_t* b) { return U(GetSurfaceCaps(t, 2, b)); }, refused,
         refused},
        {"GetMipMapAddress level 0", [](uint32_t t, uint32_t*) { return Word(GetMipMapAddress(t, 0)); }, refused, 0},
        {"GetMipMapAddress level 2", [](uint32_t t, uint32_t*) { return Word(GetMipMapAddress(t, 2)); }, refused, 0},
    };
}

// Shared by the attached and the detached fixture, so the same refusals are proved in both states.
// It runs every export against every unusable handle and needs nothing from the double but its
// log.
void ExpectRefusals(Dx7Double& dx) {
    HostTexture noRecord;
    noRecord.AddEmptyFrame();
    HostTexture noSurface;
    noSurface.AddFrame(nullptr);
    struct Handle {
        const char* what;
        uint32_t handle;
        // Selects the expected answer: true uses `noSurface`, false uses `noRecord`. Handle 0 and
        // an empty frame count as the same case.
        bool record;
    };
    const Handle handles[] = {
        {"texture handle 0", 0, false},
        {"frame 0 without a record", noRecord.handle(), false},
        {"a record without a surface", noSurface.handle(), true},
    };
    for (const HandleExport& e : HandleExports())
        for (const Handle& h : handles) {
            SCOPED_TRACE(std::string(e.name) + ", " + h.what);
            // Longer than anything the listed exports write (two words for a colour key, five for
            // surface caps), so a stray write on a refusal lands inside the block and is seen.
            std::array<uint32_t, 8> block;
            block.fill(kUntouched);
            dx.log.Clear();
            EXPECT_EQ(e.call(h.handle, block.data()), h.record ? e.noSurface : e.noRecord);
            EXPECT_TRUE(dx.log.All().empty()) << "nothing called";
            for (uint32_t word : block) EXPECT_EQ(word, kUntouched);
        }
}

TEST_F(Inspection, WithoutASurfaceEveryHandleExportRefusesWithoutACall) { ExpectRefusals(*dx); }

using DetachedInspection = DoubleTest;

// Nothing is attached in this fixture, yet surfaces can still be made on the double. After the
// refusals, a sample of the exports must also succeed, which shows that they work from the handle
// or surface alone.
TEST_F(DetachedInspection, HandleExportsNeedNoAttachment) {
    ExpectRefusals(*dx);
    SurfaceDouble* surface = dx->NewTexture(32, 8, format::A8R8G8B8(), 3);
    Texture texture(surface);
    EXPECT_EQ(U(AlphaBitMask(texture.handle())), 0xFF000007u);
    EXPECT_EQ(CountMipMaps(texture.handle()), 3);
    EXPECT_EQ(GetMipMapAddress(texture.handle(), 1), Dx7Double::Levels(*surface)[1]->iface());
    EXPECT_EQ(SetSrcColorKey(texture.handle(), 1, 2, 3), DD_OK);
    EXPECT_EQ(GetTexInfo(surface->iface()), 32);
}

TEST_F(DetachedInspection, EnumerationAndTheScaledCopyNeedNoDirectDrawButRefuseNull) {
    // Room for exactly one record, enough to catch a first record written by mistake.
    std::array<uint32_t, 9> block;
    block.fill(kUntouched);
    EXPECT_EQ(EnumDD7Surfaces(block.data()), 0);
    for (uint32_t word : block) EXPECT_EQ(word, kUntouched);
    EXPECT_EQ(GetMipmap(nullptr, dx->renderTarget->iface()), DDERR_INVALIDOBJECT);
    EXPECT_EQ(GetTexInfo(nullptr), kRefused);
    EXPECT_TRUE(dx->log.All().empty());

    // Attaches and detaches again, because a DirectDraw object that was stored and then removed
    // must give the same answer as one that was never stored.
    ASSERT_EQ(Attach(), 0);
    ASSERT_EQ(RemoveSystemProperties(), 1);
    // Drops whatever attaching and detaching logged, so that the empty-log check below speaks for
    // the enumeration alone.
    dx->log.Clear();
    EXPECT_EQ(EnumDD7Surfaces(block.data()), 0) << "after detachment";
    for (uint32_t word : block) EXPECT_EQ(word, kUntouched);
    EXPECT_TRUE(dx->log.All().empty());
}

// ---------------------------------------------------------------- colour keys

TEST_F(Inspection, ColourKeysAreFormedWithoutMaskingAndPassedAsOneColour) {
    struct Case {
        uint32_t red, green, blue;
        DWORD key;
    };
    // Values above 8 bits spill into the neighbouring channel: green 0x1FF shifted by 8 is
    // 0x1FF00, which sets the lowest red bit. Red 0xFFFFFFFF shifted by 16 loses its upper half
    // and gives 0xFFFF0000. In the last row 0x10000 | 0xFFFFFF00 | 3 gives 0xFFFFFF03.
    const Case cases[] = {
        {255, 0, 255, 0x00FF00FF},     {0, 0, 0, 0},
        {0x12, 0x34, 0x56, 0x123456},  {256, 0, 0, 0x01000000},
        {0, 0x1FF, 0, 0x0001FF00},     {0, 0, 0x1234, 0x1234},
        {0xFFFFFFFF, 0, 0, 0xFFFF0000}, {1, 0xFFFFFFFF, 3, 0xFFFFFF03},
    };
    // A 16-bit format on purpose: the expected keys are still the plain 24-bit colours, so any
    // conversion to the surface's format would fail the test.
    Texture texture(dx->NewTexture(8, 8, format::R5G6B5()));
    SurfaceDouble& surface = SurfaceDouble::Of(texture.host.Surface(0));
    std::vector<DDCOLORKEY> passed;
    // The log keeps only the address of the key, and the key itself need not outlive the call. The
    // hook therefore copies it while SetColorKey is running. Arguments are logged as 32-bit words,
    // hence the cast through uintptr_t.
    surface.OnCall("SetColorKey", [&passed](const Call& call) {
        passed.push_back(*reinterpret_cast<const DDCOLORKEY*>(uintptr_t(call.args[1])));
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        dx->log.Clear();
        passed.clear();
        EXPECT_EQ(SetSrcColorKey(texture.handle(), c.red, c.green, c.blue), DD_OK);
        EXPECT_EQ(SetDestColorKey(texture.handle(), c.red, c.green, c.blue), DD_OK);
        const std::vector<Args> calls = dx->log.ArgsOf("SetColorKey");
        ASSERT_EQ(calls.size(), 2u);
        // The source export was called first, so the order of the log tells the two flags apart.
        EXPECT_EQ(calls[0][0], DDCKEY_SRCBLT);
        EXPECT_EQ(calls[1][0], DDCKEY_DESTBLT);
        for (const DDCOLORKEY& key : passed) {
            EXPECT_EQ(key.dwColorSpaceLowValue, c.key);
            EXPECT_EQ(key.dwColorSpaceHighValue, c.key);
        }
        EXPECT_EQ(surface.desc.ddckCKSrcBlt.dwColorSpaceLowValue, c.key);
        EXPECT_EQ(surface.desc.ddckCKDestBlt.dwColorSpaceLowValue, c.key);
    }
    // Two different failure codes, one for each export, show that the HRESULT is handed on
    // unchanged and not replaced by -1.
    surface.Fail("SetColorKey", kSurfaceLost);
    EXPECT_EQ(SetSrcColorKey(texture.handle(), 1, 2, 3), kSurfaceLost);
    surface.Fail("SetColorKey", DDERR_INVALIDPARAMS);
    EXPECT_EQ(SetDestColorKey(texture.handle(), 1, 2, 3), DDERR_INVALIDPARAMS);
}

TEST_F(Inspection, SourceKeyIsReadIntoTheCallersBlock) {
    Texture texture(dx->NewTexture(8, 8, format::X8R8G8B8()));
    SurfaceDouble& surface = SurfaceDouble::Of(texture.host.Surface(0));
    DDCOLORKEY block = {kUntouched, kUntouched};
    EXPECT_EQ(GetSrcColorKey(texture.handle(), &block), static_cast<HRESULT>(0x887600D7u)) << "DDERR_NOCOLORKEY";
    // The logged pointer is the address of `block` itself, so the surface writes straight into the
    // caller's memory with no copy in between.
    EXPECT_EQ(dx->log.ArgsOf("GetColorKey"), (std::vector<Args>{{DDCKEY_SRCBLT, Word(&block)}}));

    // Low and high differ, and the destination key holds other values, so swapped words or a read
    // of the wrong key would be noticed.
    surface.desc.dwFlags |= DDSD_CKSRCBLT;
    surface.desc.ddckCKSrcBlt = {0x102030, 0x405060};
    surface.desc.dwFlags |= DDSD_CKDESTBLT;
    surface.desc.ddckCKDestBlt = {7, 7};
    EXPECT_EQ(GetSrcColorKey(texture.handle(), &block), DD_OK);
    EXPECT_EQ(block.dwColorSpaceLowValue, 0x102030u);
    EXPECT_EQ(block.dwColorSpaceHighValue, 0x405060u);
}

// ---------------------------------------------------------------- mip levels

TEST_F(Inspection, MipCountIsWhatTheTopDescriptionSays) {
    Texture chain(dx->NewTexture(64, 64, format::X8R8G8B8(), 5));
    Texture plain(dx->NewTexture(64, 64, format::X8R8G8B8()));
    dx->log.Clear();
    EXPECT_EQ(CountMipMaps(chain.handle()), 5);
    EXPECT_EQ(CountMipMaps(plain.handle()), 0);
    EXPECT_EQ(dx->log.Methods(), (std::vector<std::string>{"GetSurfaceDesc", "GetSurfaceDesc"})) << "no walk";
}

// Fixture with a four-level chain of 32 × 8, 16 × 4, 8 × 2 and 4 × 1. A case clears the log, sets
// `failedSteps`, calls the export and then has ExpectWalkOf check the steps and the references.
class MipLevels : public Inspection {
protected:
    void SetUp() override {
        Inspection::SetUp();
        top = dx->NewTexture(32, 8, format::X8R8G8B8(), 4);
        levels = Dx7Double::Levels(*top);
        // Tests index `levels` up to 3. A fatal failure in SetUp keeps the test body from running,
        // so a shorter chain cannot lead to a read past the end.
        ASSERT_EQ(levels.size(), 4u);
        texture = std::make_unique<Texture>(top);
        dx->log.Clear();
    }

    // The walk asks for mip levels only, and every level keeps its count.
    void ExpectWalkOf(int calls) {
        EXPECT_EQ(dx->log.Count("GetAttachedSurface"), calls);
        EXPECT_EQ(dx->log.Count("AddRef"), 0);
        // Each successful step hands over a reference that the walk must give back, while a failed
        // step hands over none. Asking for level 4 makes four calls, the last of which fails, so
        // three releases are due.
        EXPECT_EQ(dx->log.Count("Release"), dx->log.Count("GetAttachedSurface") - failedSteps);
        // Checked on the level that was reached as well: the address returned to the caller
        // carries no reference.
        for (SurfaceDouble* level : levels) EXPECT_EQ(level->refs(), level->expectedRefs());
    }

    SurfaceDouble* top = nullptr;
    std::vector<SurfaceDouble*> levels;
    std::unique_ptr<Texture> texture;
    // How many GetAttachedSurface calls the current case expects to fail, 0 or 1. It must be set
    // before ExpectWalkOf, which subtracts it from the expected releases.
    int failedSteps = 0;
};

TEST_F(MipLevels, SurfaceCapsOfEachLevelAndPastTheEnd) {
    std::vector<DDSCAPS2> asked;
    // Every level needs the hook, because each step asks the surface reached so far for the next
    // one. The caps are copied during the call, as the pointer in the log need not stay valid.
    for (SurfaceDouble* level : levels)
        level->OnCall("GetAttachedSurface", [&asked](const Call& call) {
            asked.push_back(*reinterpret_cast<const DDSCAPS2*>(uintptr_t(call.args[0])));
        });
    struct Case {
        int32_t level;
        int reached;  // index into levels, -1 refused
        int calls;
    };
    // Level 4 is one past the end: the steps from levels 0, 1 and 2 succeed and the one from level
    // 3 fails, four calls in all. The largest int32_t costs the same four, since the walk stops at
    // the first failure and does not count on.
    const Case cases[] = {{-7, 0, 0}, {-1, 0, 0}, {0, 0, 0},  {1, 1, 1},
                          {2, 2, 2},  {3, 3, 3},  {4, -1, 4}, {0x7FFFFFFF, -1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        dx->log.Clear();
        asked.clear();
        failedSteps = c.reached < 0 ? 1 : 0;
        std::array<uint32_t, 6> block;
        block.fill(kUntouched);
        EXPECT_EQ(GetSurfaceCaps(texture->handle(), c.level, block.data()), c.reached < 0 ? kRefused : 0);
        ExpectWalkOf(c.calls);
        for (const DDSCAPS2& caps : asked) {
            EXPECT_EQ(caps.dwCaps, DDSCAPS_MIPMAP);
            EXPECT_EQ(caps.dwCaps2 | caps.dwCaps3 | caps.dwCaps4, 0u);
        }
        if (c.reached < 0) {
            EXPECT_EQ(block, (std::array<uint32_t, 6>{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched,
                                                      kUntouched}));
            // A walk that ends early must not read any description, not even that of the last
            // level it reached.
            EXPECT_EQ(dx->log.Count("GetSurfaceDesc"), 0);
            continue;
        }
        const DDSURFACEDESC2& d = levels[c.reached]->desc;
        EXPECT_EQ(block, (std::array<uint32_t, 6>{d.ddsCaps.dwCaps, d.ddsCaps.dwCaps2, d.dwFlags, d.dwWidth,
                                                  d.dwHeight, kUntouched}));
        // Level 2 is 32 >> 2 = 8 wide and 8 >> 2 = 2 high. This checks the written words against
        // plain arithmetic, not just against the double's own description.
        EXPECT_EQ(block[3], 32u >> c.reached);
        EXPECT_EQ(block[4], std::max(1u, 8u >> c.reached));
        EXPECT_EQ(block[1] & DDSCAPS2_MIPMAPSUBLEVEL, c.reached > 0 ? DDSCAPS2_MIPMAPSUBLEVEL : 0u);
        // The description is read once, and from the level that was reached, not from the top
        // surface.
        EXPECT_EQ(dx->log.ArgsOf("GetSurfaceDesc", levels[c.reached]->iface()).size(), 1u);
    }
}

TEST_F(MipLevels, MipMapAddressOfEachLevelAndPastTheEnd) {
    struct Case {
        int32_t level;
        int reached;  // index into levels, -1 for none
        int calls;
        int descReads;
    };
    // Level 0 is answered without reading the description. Any other level, even a negative one,
    // costs one read of it, though -3 then returns the top surface without a step. The read is not
    // repeated on the levels passed during the walk.
    const Case cases[] = {{0, 0, 0, 0},  {-3, 0, 0, 1}, {1, 1, 1, 1},  {2, 2, 2, 1},
                          {3, 3, 3, 1},  {4, -1, 4, 1}, {99, -1, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        dx->log.Clear();
        failedSteps = c.reached < 0 ? 1 : 0;
        // Running off the chain gives a null address here, not the -1 that GetSurfaceCaps returns
        // for the same level.
        EXPECT_EQ(GetMipMapAddress(texture->handle(), c.level), c.reached < 0 ? nullptr : levels[c.reached]->iface());
        ExpectWalkOf(c.calls);
        EXPECT_EQ(dx->log.Count("GetSurfaceDesc"), c.descReads);
    }
}

TEST_F(Inspection, ATextureWithoutLevelsIsItsOwnLevel) {
    SurfaceDouble* plain = dx->NewTexture(16, 16, format::R5G6B5());
    Texture texture(plain);
    dx->log.Clear();
    // Level 5 gets the same answer as level 1: with no mip count reported, the requested number no
    // longer matters.
    for (int32_t level : {1, 5}) {
        EXPECT_EQ(GetMipMapAddress(texture.handle(), level), plain->iface()) << "no count reported, no walk";
    }
    EXPECT_EQ(dx->log.Methods(), (std::vector<std::string>{"GetSurfaceDesc", "GetSurfaceDesc"}));
    std::array<uint32_t, 5> block;
    block.fill(kUntouched);
    // The two exports differ on the same texture. GetSurfaceCaps does not consult the mip count,
    // so it refuses where GetMipMapAddress falls back to the top surface.
    EXPECT_EQ(GetSurfaceCaps(texture.handle(), 1, block.data()), kRefused) << "no level 1";
    EXPECT_EQ(block[0], kUntouched);
}

// ---------------------------------------------------------------- scaled copy and width

TEST_F(Inspection, ScaledCopyPassesNoRectanglesAndScalesTheWholeSource) {
    SurfaceDouble* source = dx->NewTexture(2, 2, format::X8R8G8B8());
    SurfaceDouble* destination = dx->NewTexture(4, 4, format::X8R8G8B8());
    const uint32_t pixels[4] = {0x111111, 0x222222, 0x333333, 0x444444};
    // Rows are placed by the reported pitch, which may be larger than width × 4. Pixel 3 goes to
    // row 1, byte 4 of that row.
    for (int i = 0; i < 4; ++i) std::memcpy(&source->memory[(i / 2) * source->desc.lPitch + (i % 2) * 4], &pixels[i], 4);
    dx->log.Clear();
    EXPECT_EQ(GetMipmap(destination->iface(), source->iface()), DD_OK);
    EXPECT_EQ(dx->log.ArgsOf("Blt", destination->iface()),
              (std::vector<Args>{{0, Word(source->iface()), 0, DDBLT_WAIT, 0}}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, &destination->memory[y * destination->desc.lPitch + x * 4], 4);
            // Each source pixel covers a 2 × 2 square of the destination: x = 3, y = 2 maps to
            // index 1 × 2 + 1 = 3, the last source pixel.
            EXPECT_EQ(pixel, pixels[(y / 2) * 2 + x / 2]) << x << ", " << y;
        }
    destination->Fail("Blt", DDERR_SURFACEBUSY);
    EXPECT_EQ(GetMipmap(destination->iface(), source->iface()), DDERR_SURFACEBUSY);
}

TEST_F(Inspection, WidthOfASurface) {
    // A block-compressed format, to show that the width is counted in pixels and not in blocks.
    SurfaceDouble* surface = dx->NewTexture(48, 16, format::Dxt(1));
    dx->log.Clear();
    EXPECT_EQ(GetTexInfo(surface->iface()), 48);
    EXPECT_EQ(GetTexInfo(dx->renderTarget->iface()), 256);
    EXPECT_EQ(dx->log.Methods(), (std::vector<std::string>{"GetSurfaceDesc", "GetSurfaceDesc"}));
}

// ---------------------------------------------------------------- enumeration

std::array<uint32_t, 9> RecordOf(const SurfaceDouble& s, uint32_t pixels) {
    const DDSURFACEDESC2& d = s.desc;
    return {Word(s.object()),  d.ddsCaps.dwCaps, d.ddsCaps.dwCaps2, d.dwWidth, d.dwHeight, d.ddpfPixelFormat.dwRGBBitCount,
            U(d.lPitch), pixels, d.dwFlags};
}

// Cuts the flat block into records of nine words, 36 bytes each, so that a mismatch is reported
// record by record. `block` must hold at least count × 9 words.
std::vector<std::array<uint32_t, 9>> Records(const std::vector<uint32_t>& block, int count) {
    std::vector<std::array<uint32_t, 9>> records(count);
    for (int i = 0; i < count; ++i) std::memcpy(records[i].data(), &block[i * 9], 36);
    return records;
}

TEST_F(Inspection, EnumerationWritesOneRecordPerSurfaceAndTheFirstDepthAddressOnce) {
    SurfaceDouble* chain = dx->NewTexture(16, 4, format::A8R8G8B8(), 3);
    SurfaceDouble* compressed = dx->NewTexture(8, 8, format::Dxt(1));
    const std::vector<SurfaceDouble*> levels = Dx7Double::Levels(*chain);
    // DirectDraw lists the newest first.
    const std::vector<SurfaceDouble*> expected = {compressed, levels[2], levels[1], levels[0], dx->depthBuffer,
                                                  dx->renderTarget};
    const uint32_t depthPixels = Word(dx->depthBuffer->memory.data());
    const uint32_t none = vx::surface_record::kNoPixels;
    std::vector<uint32_t> refsBefore;
    // Counts of every object, surfaces or not, are kept so that any reference left behind by the
    // enumeration shows up below.
    for (const auto& object : dx->objects()) refsBefore.push_back(object->refs());
    dx->log.Clear();

    // Room for eight records while six surfaces exist, so the word after the sixth record, index 6
    // × 9 = 54, can be checked for an overrun.
    std::vector<uint32_t> block(9 * 8, kUntouched);
    ASSERT_EQ(EnumDD7Surfaces(block.data()), 6);
    // The callback's address is not known to the test, so the fourth argument is taken from the
    // log itself; the comparison fixes the first three and the number of calls.
    EXPECT_EQ(dx->log.ArgsOf("EnumSurfaces"), (std::vector<Args>{{0x11, 0, 0, dx->log.ArgsOf("EnumSurfaces")[0][3]}}));
    std::vector<std::array<uint32_t, 9>> want;
    for (SurfaceDouble* s : expected) want.push_back(RecordOf(*s, s == dx->depthBuffer ? depthPixels : none));
    EXPECT_EQ(Records(block, 6), want);
    EXPECT_EQ(block[54], kUntouched) << "nothing past the last record";
    EXPECT_EQ(dx->log.Methods(dx->depthBuffer->iface()), (std::vector<std::string>{"Lock", "Unlock"}));
    EXPECT_EQ(dx->log.ArgsOf("Lock")[0][0], 0u) << "no rectangle";
    EXPECT_EQ(dx->log.ArgsOf("Lock")[0][2], 0u) << "flags";
    EXPECT_EQ(dx->log.ArgsOf("Lock")[0][3], 0u) << "no event";
    EXPECT_EQ(dx->log.ArgsOf("Unlock"), (std::vector<Args>{{0}}));
    for (size_t i = 0; i < refsBefore.size(); ++i) EXPECT_EQ(dx->objects()[i]->refs(), refsBefore[i]) << i;

    // Later calls start again at the caller's block and report no depth
    // address, not even for a depth buffer met for the first time.
    SurfaceDouble* secondDepth = dx->NewDepthBuffer(64, 64, format::D24S8());
    dx->log.Clear();
    std::vector<uint32_t> again(9 * 8, kUntouched);
    ASSERT_EQ(EnumDD7Surfaces(again.data()), 7);
    // The new buffer is the newest surface, so its record comes first and moves the others back by
    // one. The first depth buffer goes from index 4 to 5, where its address is now expected to be
    // absent.
    want.insert(want.begin(), RecordOf(*secondDepth, none));
    want[5][vx::surface_record::kPixels] = none;
    EXPECT_EQ(Records(again, 7), want);
    EXPECT_EQ(dx->log.Count("Lock"), 0);
}

TEST_F(Inspection, ADepthBufferThatCannotBeLockedIsReportedWithoutAnAddress) {
    dx->depthBuffer->Fail("Lock", DDERR_SURFACEBUSY);
    dx->log.Clear();
    // Exactly two surfaces exist here, the depth buffer and the render target. The depth buffer is
    // the newer, so it is record 0.
    std::vector<uint32_t> block(9 * 2, kUntouched);
    ASSERT_EQ(EnumDD7Surfaces(block.data()), 2);
    EXPECT_EQ(block[9 * 0 + vx::surface_record::kSurface], Word(dx->depthBuffer->iface()));
    EXPECT_EQ(block[9 * 0 + vx::surface_record::kPixels], vx::surface_record::kNoPixels);
    EXPECT_EQ(dx->log.Methods(dx->depthBuffer->iface()), (std::vector<std::string>{"Lock"}))
        << "no Unlock of a lock that was not taken";

    // It was met all the same: a newer depth buffer is not locked later.
    dx->NewDepthBuffer(32, 32, format::D16());
    dx->log.Clear();
    std::vector<uint32_t> again(9 * 3, kUntouched);
    ASSERT_EQ(EnumDD7Surfaces(again.data()), 3);
    // The single attempt is used up by meeting a depth buffer, not by locking it successfully.
    EXPECT_EQ(dx->log.Count("Lock"), 0);
}

TEST_F(DetachedInspection, AnEmptyDirectDrawObjectGivesNoRecords) {
    vx::testing::DirectDrawDouble* empty = dx->NewDirectDraw();
    // This fixture does not reset the enumeration state the way Inspection does, so the test does
    // it for itself.
    vx::ResetSurfaceEnumeration();
    ASSERT_EQ(SetSystemProperties(direct3D(), device(), empty->iface(), 1, 1), 0);
    dx->log.Clear();
    std::array<uint32_t, 9> block;
    block.fill(kUntouched);
    EXPECT_EQ(EnumDD7Surfaces(block.data()), 0);
    // Unlike the detached case, the object is asked; the 0 comes from it listing no surfaces.
    EXPECT_EQ(dx->log.Count("EnumSurfaces", empty->iface()), 1);
    for (uint32_t word : block) EXPECT_EQ(word, kUntouched);
}

// ---------------------------------------------------------------- where Windows answers otherwise

// GetMipmap into the 2 × 2 and 1 × 1 levels of a DXT chain, and into every
// other level: Windows takes each whole-level blit.
TEST_F(Inspection, ScaledCopyIntoEveryLevelOfADxtChain) {
    SurfaceDouble* source = dx->NewTexture(16, 16, format::X8R8G8B8());
    SurfaceDouble* chain = dx->NewTexture(16, 16, format::Dxt(5), 5);
    const std::vector<SurfaceDouble*> levels = Dx7Double::Levels(*chain);
    // These two levels are smaller than the 4 × 4 block that DXT formats store, which is why they
    // are pinned down before the loop copies into them.
    ASSERT_EQ(levels[3]->width(), 2u);
    ASSERT_EQ(levels[4]->width(), 1u);
    for (SurfaceDouble* level : levels) {
        SCOPED_TRACE(level->width());
        EXPECT_EQ(GetMipmap(level->iface(), source->iface()), DD_OK);
    }
}

// GetMipmap between surfaces of two DirectDraw objects (the game's own, made
// on an object of its own): Windows copies a system-memory surface of the
// same format (Wine: E_NOTIMPL); neither converts a format between them.
TEST_F(Inspection, ScaledCopyBetweenTwoDirectDrawObjects) {
    vx::testing::DirectDrawDouble* other = dx->NewDirectDraw();
    SurfaceDouble* theirs = dx->NewPlainSurface(4, 4, format::X8R8G8B8(), other);
    SurfaceDouble* ours = dx->NewPlainSurface(4, 4, format::X8R8G8B8());
    std::fill(theirs->memory.begin(), theirs->memory.end(), 0x3C);
    EXPECT_EQ(GetMipmap(ours->iface(), theirs->iface()), DD_OK);
    // The byte fill makes every pixel alike, so this proves that the data crossed between the
    // objects, not where each pixel landed.
    EXPECT_EQ(ours->memory, theirs->memory);
    SurfaceDouble* sixteen = dx->NewPlainSurface(4, 4, format::R5G6B5(), other);
    // Only the pixel format differs from the copy above. The error comes back to the caller
    // unchanged.
    EXPECT_EQ(GetMipmap(ours->iface(), sixteen->iface()), E_NOTIMPL);
}

// The depth buffer's record holds the pitch its description reports, under
// every pitch a driver reports.
using EnumerationUnderEveryDepthPitch = vx::testing::UnderEvery<Inspection, vx::testing::DepthPitch>;

TEST_P(EnumerationUnderEveryDepthPitch, TheDepthBuffersRecordHasItsReportedPitch) {
    // Made after the fixture's own depth buffer, so it is listed first. It is therefore record 0
    // and the one that gets locked, while the older buffer is record 1.
    SurfaceDouble* d24 = dx->NewDepthBuffer(64, 64, format::D24());
    std::vector<uint32_t> block(9 * 3, kUntouched);
    ASSERT_EQ(EnumDD7Surfaces(block.data()), 3);
    // Tight rows: 256 pixels of 2 bytes make 512, and 64 pixels of 4 bytes make 256. With the
    // padded answer these become 640 and 384; with the zero answer both are 0, and the record must
    // repeat that 0 and not compute a pitch from the width.
    const LONG d16Rows = 256 * 2, d24Rows = 64 * 4;
    LONG d16 = d16Rows, d24Pitch = d24Rows;
    if (GetParam() == vx::testing::DepthPitch::kZero) d16 = d24Pitch = 0;
    if (GetParam() == vx::testing::DepthPitch::kPadded128) {
        d16 += 128;
        d24Pitch += 128;
    }
    EXPECT_EQ(block[vx::surface_record::kSurface], Word(d24->iface()));
    EXPECT_EQ(block[vx::surface_record::kPitch], U(d24Pitch));
    // The address comes from the lock, so it is expected whatever pitch is reported, even 0.
    EXPECT_EQ(block[vx::surface_record::kPixels], Word(d24->memory.data())) << "the first depth buffer met";
    EXPECT_EQ(block[9 + vx::surface_record::kSurface], Word(dx->depthBuffer->iface()));
    EXPECT_EQ(block[9 + vx::surface_record::kPitch], U(d16));
}

VX_UNDER_EVERY_ANSWER(EnumerationUnderEveryDepthPitch);

}  // namespace
