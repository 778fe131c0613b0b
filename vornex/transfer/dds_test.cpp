// LoadDDS on the DirectX 7 double: the damaged-file table, the levels read
// into the chain DirectDraw built, the frame record and the references, and
// the failures that come after the surface exists (each lock given back).
#include "transfer/dds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/attach.h"
#include "core/device_control.h"
#include "core/library_state.h"
#include "testing/after_creation.h"
#include "testing/attached_double.h"
#include "testing/dds_files.h"
#include "testing/empty_handout.h"
#include "testing/host_records.h"

namespace {

using namespace dx;
// The value has its top bit set, so FAILED() holds for it, and the cast is explicit because it
// does not fit the signed HRESULT as written.
constexpr HRESULT kSurfaceLost = static_cast<HRESULT>(0x887601C2u);
using dds_files::Bytes;
using vx::testing::AfterCreation;
using vx::testing::AttachedDouble;
using vx::testing::DoubleTest;
using vx::testing::Dx7Double;
using vx::testing::HostTexture;
using vx::testing::SurfaceDouble;
using vx::testing::Word;
namespace format = vx::testing::format;
namespace records = vx::testing::records;
namespace at = dds_files::at;

const uint32_t kDxt1 = dds_files::FourCC("DXT1");
const uint32_t kDxt3 = dds_files::FourCC("DXT3");
const uint32_t kDxt5 = dds_files::FourCC("DXT5");

// TempDir() ends in a path separator, so the name can be appended directly. The prefix sets these
// files apart from others in the same folder.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "vx_dds_test_" + name;
}

// Fixture for a load into a texture that already shows a surface. Each test starts with `old` in
// frame 0, held by two references: the record's and the test's. A load that succeeds replaces it
// and drops the first, while a refused load must leave the record word as it was, so the tests
// compare both the word and the count.
class Load : public DoubleTest {
protected:
    void SetUp() override {
        DoubleTest::SetUp();
        // Replaced before Attach(), so the library attaches to a table that already has this
        // entry. It is what lets an AfterCreation() callback alter or break the new surfaces
        // before LoadDDS reads a level into them.
        dx->directDraw->table().CreateSurface = &vx::testing::CreateAndHandOver;
        ASSERT_EQ(Attach(), 0);
        // The runtime's own 16-bit texture: its frame record holds its only
        // reference, the test one more to look at it afterwards.
        old = dx->NewTexture(64, 64, format::R5G6B5());
        old->AddRefImpl();
        texture.AddFrame(old->iface());
        // Clears what the setup logged, so that a test counting calls sees those of its own load.
        dx->log.Clear();
    }
    void TearDown() override {
        // Cleared first, because a callback may hold references to locals of the test body, which
        // are gone by now.
        AfterCreation() = nullptr;
        for (const std::string& path : paths) std::remove(path.c_str());
        // Gives back the record's reference, whether the word still names `old` or a surface that
        // a test left installed.
        if (IDirectDrawSurface7* s = texture.Surface(0)) s->Release();
        DoubleTest::TearDown();
    }

    std::string File(const std::string& name, const Bytes& bytes) {
        std::string path = TempPath(name);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(dds_files::Write(path, bytes));
        // A test that writes the same name for each of its rows lists the path several times. The
        // later removals then find no file, and their result is ignored.
        paths.push_back(path);
        return path;
    }
    // Surfaces that have been released stay in this list. That is why a test can find the surfaces
    // of a refused load and ask each whether it is dead, and why an unchanged count means that
    // none was created at all.
    size_t SurfaceCount() const { return dx->Surfaces(dx->directDraw).size(); }
    // The description LoadDDS hands to CreateSurface from now on, as
    // CreateSurface receives it.
    const DDSURFACEDESC2& WatchCreation() {
        // The argument is the address of the caller's own description, so it is copied while the
        // call is still running.
        dx->directDraw->OnCall("CreateSurface", [this](const vx::testing::Call& call) {
            asked_ = *reinterpret_cast<const DDSURFACEDESC2*>(call.args[0]);
        });
        // The reference is to the member, not to a copy: a test binds it once, before its first
        // load, and reads the newest description after each one.
        return asked_;
    }
    // `before` must be a SurfaceCount() taken earlier in the same test. New surfaces are appended
    // to the list, so everything from that index on was made since.
    std::vector<SurfaceDouble*> CreatedSince(size_t before) const {
        std::vector<SurfaceDouble*> all = dx->Surfaces(dx->directDraw);
        return {all.begin() + static_cast<long>(before), all.end()};
    }
    // The chain of `face` (a cube map's dwCaps2 face bit; 0 for a 2D
    // texture) in the texture DirectDraw built from its top surface.
    static SurfaceDouble* ChainOf(SurfaceDouble& top, uint32_t face) {
        // The top surface of a cube map is itself one of the faces and is not attached to itself,
        // so its own face bit is tested before the attached surfaces are searched.
        if (face == 0 || (top.desc.ddsCaps.dwCaps2 & face)) return &top;
        return top.FindAttached(DDSCAPS2{0, DDSCAPS2_CUBEMAP | face, 0, 0});
    }
    // Each level of each chain of the texture at offset 12 (of each face of a
    // cube map of `faces`) holds the file's bytes for it.
    void ExpectLoaded(const Bytes& file, uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels,
                      uint32_t faces = 0) {
        // Starts from the surface the frame record names, so a load that returned 0 without
        // installing its surface fails here as well. The level memory is read directly from the
        // double, which adds no Lock or Unlock to the log.
        SurfaceDouble& top = SurfaceDouble::Of(texture.Surface(0));
        EXPECT_EQ(top.desc.ddpfPixelFormat.dwFourCC, fourCC);
        EXPECT_EQ(top.width(), width);
        EXPECT_EQ(top.height(), height);
        // The layout is worked out from the expected values the caller passes, not from the header
        // of the file, so a damaged header cannot shift what is compared.
        dds_files::Layout layout = dds_files::LayoutOf(fourCC, width, height, levels, faces);
        const std::vector<uint32_t> chains = dds_files::ChainsOf(faces);
        for (size_t c = 0; c < chains.size(); ++c) {
            SCOPED_TRACE("face bit " + std::to_string(chains[c]));
            SurfaceDouble* face = ChainOf(top, chains[c]);
            // A failed ASSERT in this helper returns from the helper alone; the calling test goes
            // on with its next statement.
            ASSERT_NE(face, nullptr);
            std::vector<SurfaceDouble*> chain = Dx7Double::Levels(*face);
            ASSERT_EQ(chain.size(), levels);
            for (size_t i = 0; i < chain.size(); ++i) {
                SCOPED_TRACE("level " + std::to_string(i));
                // Sizes and offsets are flat lists over all the chains, and At() turns the chain
                // and the level into an index for both. Offsets count from the start of the file,
                // header included.
                size_t at = layout.At(c, i);
                // Must hold before the bytes are compared, because the comparison takes its length
                // from the level's memory and reads as many bytes from the file.
                ASSERT_EQ(chain[i]->memory.size(), layout.sizes[at]);
                EXPECT_TRUE(std::equal(chain[i]->memory.begin(), chain[i]->memory.end(),
                                       file.begin() + static_cast<long>(layout.offsets[at])));
            }
        }
    }

    // Back to the runtime's texture after a load that installed another.
    void PutBackTheRuntimesTexture() {
        // The record owns one reference to the loaded surface. It is given back before the word is
        // overwritten, since nothing else in the fixture keeps that pointer.
        texture.Surface(0)->Release();
        texture.Word(0, records::kSurface) = Word(old->iface());
        // Writing the word takes no reference. After a successful load `old` is down to the test's
        // own, a count of 1, and this brings it back to 2 for the next load to take one away. When
        // the record's reference is still there the count is already 2 and nothing is added.
        if (old->refs() == 1) old->AddRefImpl();
    }

    // Each file of the damaged-file table is refused with nothing left
    // behind, or loaded whole with one lock of each level it fills.
    void LoadEachDamagedFile() {
        int index = 0;
        for (const dds_files::Case& c : dds_files::DamagedFiles(VX_DDS_FIXTURES)) {
            SCOPED_TRACE(c.what);
            // The running index gives each row a file of its own.
            std::string path = File("case" + std::to_string(index++) + ".dds", c.file);
            size_t before = SurfaceCount();
            dx->log.Clear();
            int32_t result = LoadDDS(texture.handle(), path.c_str());
            // The list of leaks also names things that are meant to be alive at this point, such
            // as `old` or the surface just loaded, so only the entries about locks count as
            // failures here.
            for (const std::string& leak : dx->Leaks())
                if (leak.find("locked") != std::string::npos) {
                    ADD_FAILURE() << leak;
                }
            if (!c.loads) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(texture.Surface(0), old->iface());
                // The second surface word must keep the marker it was set up with: a refused load
                // writes to neither of the two words.
                EXPECT_EQ(texture.Word(0, records::kSecondSurface), records::kUntouched);
                // A damaged file may be refused after CreateSurface has run. Creating surfaces is
                // then allowed, but each of them has to be dead by the time LoadDDS returns.
                for (SurfaceDouble* s : CreatedSince(before)) EXPECT_TRUE(s->dead()) << "a surface was left alive";
                if (c.refusedBeforeCreation) {
                    EXPECT_EQ(dx->log.Count("CreateSurface"), 0);
                }
                continue;
            }
            EXPECT_EQ(result, 0);
            if (result != 0) continue;  // the next rows still run
            ExpectLoaded(c.file, c.fourCC, c.width, c.height, c.levels, c.faces);
            // One lock for each level of each chain in the file. A plain texture has one chain, so
            // 7 levels make 7 locks; a cube map with six faces of 5 levels makes 30.
            const int locks = int(c.levels * dds_files::ChainsOf(c.faces).size());
            EXPECT_EQ(dx->log.Count("Lock"), locks);
            EXPECT_EQ(dx->log.Count("Unlock"), locks);
            // Needed before the next row, whose refusal checks compare the record with `old`.
            PutBackTheRuntimesTexture();
        }
    }

    // Each file of the real writers loads whole; `alsoCheck`, when given,
    // looks at each loaded texture too.
    void LoadEachWriterFile(const std::function<void(SurfaceDouble& top)>& alsoCheck = nullptr) {
        for (const dds_files::WriterFile& c : dds_files::WriterFiles()) {
            SCOPED_TRACE(c.name);
            const std::string path = std::string(VX_DDS_FIXTURES) + "/" + c.name;
            Bytes file = dds_files::ReadAll(path);
            // Stops on a fixture that could not be read, before its bytes are used as the expected
            // result.
            ASSERT_FALSE(file.empty());
            ASSERT_EQ(LoadDDS(texture.handle(), path.c_str()), 0);
            ExpectLoaded(file, c.fourCC, c.width, c.height, c.levels, c.faces);
            // Runs while the loaded surface is still installed; the next statement releases it.
            if (alsoCheck) alsoCheck(SurfaceDouble::Of(texture.Surface(0)));
            PutBackTheRuntimesTexture();
        }
    }

    HostTexture texture;
    // Also the value the record must still hold after a refused load. The pointer stays usable
    // after a replacement because of the extra reference taken in SetUp().
    SurfaceDouble* old = nullptr;
    std::vector<std::string> paths;

private:
    // Overwritten by each CreateSurface call once WatchCreation() has been called; all zero until
    // then.
    DDSURFACEDESC2 asked_{};
};

TEST_F(Load, DamagedFilesAreRefusedWholeOrLoadedWhole) { LoadEachDamagedFile(); }

TEST_F(Load, FilesOfRealWritersLoadWhole) { LoadEachWriterFile(); }

TEST_F(Load, ReadsEachLevelOfTheChainIntoItsLock) {
    struct Case {
        uint32_t fourCC, width, height, levels;
        std::vector<uint32_t> sizes;
    };
    // Sizes written out by hand. A level takes (width+3)/4 by (height+3)/4 blocks, 8 bytes each
    // for DXT1 and 16 for DXT3 and DXT5. For 64x64 DXT1 that is 16*16*8 = 2048, and the 4x4, 2x2
    // and 1x1 levels each still fill one block of 8. In 8x128 the width reaches one block at level
    // 1 while the height goes on halving: 1024, 256, 128, 64.
    const std::vector<Case> cases = {
        {kDxt1, 64, 64, 7, {2048, 512, 128, 32, 8, 8, 8}},
        {kDxt3, 32, 8, 6, {256, 64, 32, 16, 16, 16}},
        {kDxt5, 4, 4, 1, {16}},
        {kDxt5, 8, 128, 8, {1024, 256, 128, 64, 32, 16, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Holds the helper to the handwritten sizes first, so that the test does not rest on the
        // helper's arithmetic alone.
        ASSERT_EQ(dds_files::LevelSizes(c.width, c.height, dds_files::BlockBytes(c.fourCC), c.levels), c.sizes);
        Bytes file = dds_files::Make(c.fourCC, c.width, c.height, c.levels);
        dx->log.Clear();
        ASSERT_EQ(LoadDDS(texture.handle(), File("levels.dds", file).c_str()), 0);
        ExpectLoaded(file, c.fourCC, c.width, c.height, c.levels);
        // Locked with DDLOCK_WAIT, no rectangle, no event.
        for (const auto& args : dx->log.ArgsOf("Lock")) {
            // Index 0 is the first parameter after the interface pointer. Index 1, the address of
            // the description to fill in, is not compared.
            EXPECT_EQ(args[0], 0u);
            EXPECT_EQ(args[2], DDLOCK_WAIT);
            EXPECT_EQ(args[3], 0u);
        }
        // One step below each level; the last finds nothing and ends the chain.
        EXPECT_EQ(dx->log.Count("GetAttachedSurface"), int(c.levels));
        PutBackTheRuntimesTexture();
    }
}

TEST_F(Load, TheFileDescriptionReachesDirectDrawWithoutItsSurfaceAddress) {
    Bytes file = dds_files::Make(kDxt5, 16, 16, 3);
    // DDSD_LPSURFACE is the one flag expected to disappear. The other bit added here has to come
    // through, which shows that the flags are not rebuilt from a fixed list.
    dds_files::Set(file, at::kFlags, dds_files::Get(file, at::kFlags) | dds_files::kFlagLpSurface | 0x40000000);
    dds_files::Set(file, at::kSurface, 0x12345678);
    // These offsets count from the start of the file, where 4 bytes precede the description, so
    // offset 32 is byte 28 of DDSURFACEDESC2. The values set in these fields make a dropped or
    // shifted word show up in the comparison below.
    dds_files::Set(file, 32, 0xAB);          // dwAlphaBitDepth
    dds_files::Set(file, 52, 0x00FF00FF);    // ddckCKDestBlt low
    dds_files::Set(file, 124, 3);            // dwTextureStage
    const DDSURFACEDESC2& asked = WatchCreation();
    ASSERT_EQ(LoadDDS(texture.handle(), File("desc.dds", file).c_str()), 0);
    DDSURFACEDESC2 header;
    // Skips the 4 bytes ahead of the description. This relies on a 32-bit build, where
    // DDSURFACEDESC2 holds a 4-byte pointer and is 124 bytes long, the same as in the file.
    std::memcpy(&header, file.data() + 4, sizeof header);
    EXPECT_EQ(asked.dwFlags, header.dwFlags & ~DDSD_LPSURFACE);
    EXPECT_EQ(asked.lpSurface, nullptr);
    // Makes the two allowed changes to the file's own copy, after which the descriptions can be
    // compared as whole blocks of memory.
    header.dwFlags &= ~DDSD_LPSURFACE;
    header.lpSurface = nullptr;
    EXPECT_EQ(std::memcmp(&asked, &header, sizeof header), 0) << "every other word as the file has it";
    EXPECT_EQ(dx->log.Named("CreateSurface")[0].args[2], 0u) << "no outer object";
}

TEST_F(Load, TheCreationDescriptionIsWhatADdsFileMeans) {
    // A 16×16 DXT5 file of 5 levels as a careful writer writes it: flags
    // 0xA1007, caps 0x401008; each row changes its header, and DirectDraw
    // gets the flags, caps, format flags and mip count the file means.
    using dds_files::Get;
    using dds_files::Set;
    // One header edit and the description that must come out of it. Each row edits a newly made
    // file, so the edits do not add up from row to row.
    struct Row {
        const char* what;
        std::function<void(Bytes&)> edit;
        DWORD flags, caps, caps2, formatFlags, mipCount;
    };
    // The flags are caps, height, width, pixel format, mip count and linear size: 0x1 + 0x2 + 0x4
    // + 0x1000 + 0x20000 + 0x80000. The caps are texture, mipmap and complex: 0x1000 + 0x400000 +
    // 0x8. Five levels are the full chain of 16x16: 16, 8, 4, 2, 1.
    const DWORD written = 0xA1007, chain = 0x401008;
    auto flags = [](DWORD drop, DWORD add) {
        // Captures by value because the edit runs long after flags() has returned. Bits are
        // dropped before others are added, so a bit named in both ends up set.
        return [drop, add](Bytes& f) { Set(f, at::kFlags, (Get(f, at::kFlags) & ~drop) | add); };
    };
    const std::vector<Row> rows = {
        {"as written", [](Bytes&) {}, written, chain, 0, DDPF_FOURCC, 5},
        {"no DDSD_CAPS, no DDSD_PIXELFORMAT", flags(DDSD_CAPS | DDSD_PIXELFORMAT, 0), written, chain, 0, DDPF_FOURCC,
         5},
        {"an RGB format with alpha pixels, format size 0",
         [](Bytes& f) {
             // With DDPF_FOURCC present the RGB bit is dropped and the alpha bit kept. The zero
             // size set next must arrive as 32, which the loop checks for every row.
             Set(f, at::kFormatFlags, DDPF_RGB | DDPF_ALPHAPIXELS | DDPF_FOURCC);
             Set(f, at::kFormatSize, 0);
         },
         written, chain, 0, DDPF_FOURCC | DDPF_ALPHAPIXELS, 5},
        {"no DDSCAPS_TEXTURE", [](Bytes& f) { Set(f, at::kCaps, DDSCAPS_MIPMAP | DDSCAPS_COMPLEX); }, written, chain,
         0, DDPF_FOURCC, 5},
        {"the count without DDSD_MIPMAPCOUNT, DDSCAPS_MIPMAP without DDSCAPS_COMPLEX",
         [](Bytes& f) {
             // The mipmap cap alone is enough for the count of 5 to be believed: the missing flag
             // and DDSCAPS_COMPLEX are both put back.
             Set(f, at::kFlags, Get(f, at::kFlags) & ~DDSD_MIPMAPCOUNT);
             Set(f, at::kCaps, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP);
         },
         written, chain, 0, DDPF_FOURCC, 5},
        {"a count of 1 without its flag and no DDSCAPS_MIPMAP: one level",
         [](Bytes& f) {
             Set(f, at::kFlags, Get(f, at::kFlags) & ~DDSD_MIPMAPCOUNT);
             Set(f, at::kCaps, DDSCAPS_TEXTURE);
             Set(f, at::kMipMapCount, 1);
         },
         written & ~DDSD_MIPMAPCOUNT, DDSCAPS_TEXTURE, 0, DDPF_FOURCC, 1},
        {"a count of 0 without its flag: DirectDraw's full chain",
         [](Bytes& f) {
             Set(f, at::kFlags, Get(f, at::kFlags) & ~DDSD_MIPMAPCOUNT);
             Set(f, at::kMipMapCount, 0);
         },
         written & ~DDSD_MIPMAPCOUNT, chain, 0, DDPF_FOURCC, 0},
        {"colour keys, a back-buffer count, alpha and Z bit depths",
         flags(0, DDSD_CKDESTOVERLAY | DDSD_CKDESTBLT | DDSD_CKSRCOVERLAY | DDSD_CKSRCBLT | DDSD_BACKBUFFERCOUNT |
                      DDSD_ALPHABITDEPTH | DDSD_ZBUFFERBITDEPTH),
         written, chain, 0, DDPF_FOURCC, 5},
        {"a refresh rate beside the count", flags(0, DDSD_REFRESHRATE), written, chain, 0, DDPF_FOURCC, 5},
        {"DDSD_MIPMAPCOUNT without DDSCAPS_MIPMAP: the chain all the same",
         [](Bytes& f) { Set(f, at::kCaps, DDSCAPS_TEXTURE); }, written, chain, 0, DDPF_FOURCC, 5},
        {"a count without its flag and without DDSCAPS_MIPMAP: one level",
         [](Bytes& f) {
             // Here neither the flag nor the mipmap cap asks for a chain, so one level is made.
             // The word still reads 5 when it reaches CreateSurface, but no flag says that it is a
             // count.
             Set(f, at::kFlags, Get(f, at::kFlags) & ~DDSD_MIPMAPCOUNT);
             Set(f, at::kCaps, DDSCAPS_TEXTURE);
         },
         written & ~DDSD_MIPMAPCOUNT, DDSCAPS_TEXTURE, 0, DDPF_FOURCC, 5},
        {"face bits without DDSCAPS2_CUBEMAP: dropped",
         [](Bytes& f) { Set(f, at::kCaps2, DDSCAPS2_CUBEMAP_POSITIVEX | DDSCAPS2_CUBEMAP_NEGATIVEY); }, written,
         chain, 0, DDPF_FOURCC, 5},
        {"a refresh rate (60) without DDSD_MIPMAPCOUNT: no count",
         [](Bytes& f) {
             Set(f, at::kFlags, (Get(f, at::kFlags) & ~DDSD_MIPMAPCOUNT) | DDSD_REFRESHRATE);
             // The refresh rate and the mip count share one word of the description. The 60 stays
             // in it, yet with both flags gone it is not taken for 60 levels, and the mipmap cap
             // left in place still asks for a chain.
             Set(f, at::kMipMapCount, 60);
         },
         written & ~DDSD_MIPMAPCOUNT, chain, 0, DDPF_FOURCC, 60},
        {"the primary-surface cap", [](Bytes& f) { Set(f, at::kCaps, Get(f, at::kCaps) | DDSCAPS_PRIMARYSURFACE); },
         written, chain, 0, DDPF_FOURCC, 5},
        {"memory and texture management kept",
         [](Bytes& f) {
             // Unlike the primary-surface cap in the row before, these two say where the texture
             // lives and who manages it, and they reach CreateSurface unchanged.
             Set(f, at::kCaps, Get(f, at::kCaps) | DDSCAPS_SYSTEMMEMORY);
             Set(f, at::kCaps2, DDSCAPS2_TEXTUREMANAGE);
         },
         written, chain | DDSCAPS_SYSTEMMEMORY, DDSCAPS2_TEXTUREMANAGE, DDPF_FOURCC, 5},
    };
    const DDSURFACEDESC2& asked = WatchCreation();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes file = dds_files::Make(kDxt5, 16, 16, 5);
        row.edit(file);
        ASSERT_EQ(LoadDDS(texture.handle(), File("meant.dds", file).c_str()), 0);
        EXPECT_EQ(asked.dwFlags, row.flags);
        EXPECT_EQ(asked.ddsCaps.dwCaps, row.caps);
        EXPECT_EQ(asked.ddsCaps.dwCaps2, row.caps2);
        EXPECT_EQ(asked.ddpfPixelFormat.dwSize, 32u);
        EXPECT_EQ(asked.ddpfPixelFormat.dwFlags, row.formatFlags);
        EXPECT_EQ(asked.ddpfPixelFormat.dwFourCC, kDxt5);
        EXPECT_EQ(asked.dwMipMapCount, row.mipCount);
        PutBackTheRuntimesTexture();
    }
}

TEST_F(Load, TheFrameRecordAndTheReplacedSurface) {
    Bytes file = dds_files::Make(kDxt1, 8, 8, 1);
    std::string path = File("record.dds", file);

    // Offset 16 names another surface (here: nothing the library knows): the
    // replaced surface is named by nothing and its reference is given back.
    ASSERT_EQ(LoadDDS(texture.handle(), path.c_str()), 0);
    EXPECT_NE(texture.Surface(0), old->iface());
    EXPECT_EQ(texture.Word(0, records::kSecondSurface), records::kUntouched);
    EXPECT_EQ(old->refs(), 1u) << "only the test's own reference is left";

    // Offset 16 names the surface at offset 12, as after a render target was
    // made: the loaded surface replaces offset 12 only and the old one keeps
    // the record's reference for offset 16.
    SurfaceDouble* first = &SurfaceDouble::Of(texture.Surface(0));
    // Writes the bare word without AddRef, so the surface is named twice on a single reference.
    // Releasing it when offset 12 is replaced would leave offset 16 pointing at a dead surface.
    texture.Word(0, records::kSecondSurface) = Word(first->iface());
    ASSERT_EQ(LoadDDS(texture.handle(), path.c_str()), 0);
    EXPECT_NE(texture.Surface(0), first->iface());
    EXPECT_EQ(texture.Word(0, records::kSecondSurface), Word(first->iface()));
    EXPECT_EQ(first->refs(), 1u) << "alive for offset 16, with no reference added";
    first->ReleaseImpl();  // the runtime's part when it lets the record go
    // TearDown() releases what offset 12 names and does not look at offset 16, so the reference is
    // dropped by hand above and the marker put back here.
    texture.Word(0, records::kSecondSurface) = records::kUntouched;
}

TEST_F(Load, RefusedWithoutAnyCall) {
    // A file that loads when the handle is right, so the rows with a bad handle can fail for no
    // other reason.
    std::string path = File("good.dds", dds_files::Make(kDxt1, 8, 8, 1));
    HostTexture empty;
    empty.AddEmptyFrame();
    std::string folder = TempPath("folder");
    std::filesystem::create_directories(folder);
    struct Case {
        const char* what;
        uint32_t texture;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"handle 0", 0, path.c_str()},
        {"no frame 0", empty.handle(), path.c_str()},
        {"a null file name", texture.handle(), nullptr},
        {"a file that does not exist", texture.handle(), "nonexistent-vx-folder/none.dds"},
        {"a folder", texture.handle(), folder.c_str()},
        {"an empty name", texture.handle(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dx->log.Clear();
        EXPECT_EQ(LoadDDS(c.texture, c.name), 1);
        // An empty log means that the refusal came before any DirectDraw call, not merely before a
        // surface was made.
        EXPECT_TRUE(dx->log.All().empty());
        EXPECT_EQ(texture.Surface(0), old->iface());
    }
    std::filesystem::remove(folder);

    // Comes last because it detaches the library, and every later load in this test would be
    // refused for that reason alone. The file and the handle below are both good ones.
    ASSERT_EQ(RemoveSystemProperties(), 1);
    dx->log.Clear();
    EXPECT_EQ(LoadDDS(texture.handle(), path.c_str()), 1) << "detached";
    EXPECT_TRUE(dx->log.All().empty());
}

TEST_F(Load, AFrameRecordWithoutASurfaceGetsTheLoadedOne) {
    HostTexture bare;
    // The record exists but its surface word is null. This differs from AddEmptyFrame(), where
    // there is no record to fill and the load is refused; here there is simply no old surface to
    // release.
    bare.AddFrame(nullptr);
    ASSERT_EQ(LoadDDS(bare.handle(), File("bare.dds", dds_files::Make(kDxt1, 8, 8, 1)).c_str()), 0);
    ASSERT_NE(bare.Surface(0), nullptr);
    // TearDown() releases the surface of the fixture's texture only, so this one is given back
    // here.
    bare.Surface(0)->Release();
}

TEST_F(Load, FailuresAfterCreationGiveBackEveryLockAndSurface) {
    const Bytes file = dds_files::Make(kDxt5, 64, 64, 7);
    const dds_files::Layout layout = dds_files::LayoutOf(kDxt5, 64, 64, 7);
    struct Case {
        const char* what;
        // Whether the fault makes a Lock call itself fail. Such a call is logged like any other
        // but has no Unlock to match, so the Lock count is then one ahead.
        bool lockFails;
        std::function<void(SurfaceDouble& top, const std::string& path)> fault;
    };
    // Each fault strikes after CreateSurface has succeeded. The 127 is one byte short of a row of
    // level 1, which is 32 pixels wide: 8 blocks of 16 bytes are 128.
    const std::vector<Case> cases = {
        {"the lock of level 2 fails", true,
         [](SurfaceDouble& top, const std::string&) { Dx7Double::Levels(top)[2]->Fail("Lock", kSurfaceLost); }},
        {"the file shrinks inside level 3 once the surface exists", false,
         [&](SurfaceDouble&, const std::string& path) {
             // The levels before this one take 4096 + 1024 + 256 bytes, and level 3 is 8x8 with 64
             // bytes. Keeping 5 of them makes the read fail partway, while the level is locked.
             std::filesystem::resize_file(path, layout.offsets[3] + 5);
         }},
        {"level 1 reports less memory than one row of its blocks", false,
         [](SurfaceDouble& top, const std::string&) { Dx7Double::Levels(top)[1]->desc.dwLinearSize = 127; }},
        {"level 4 is locked as an RGB surface", false,
         [](SurfaceDouble& top, const std::string&) {
             SurfaceDouble& level = *Dx7Double::Levels(top)[4];
             level.desc.ddpfPixelFormat = format::X8R8G8B8();
             level.desc.dwFlags = (level.desc.dwFlags & ~DDSD_LINEARSIZE) | DDSD_PITCH;
             // A true pitch for the new format, 4 pixels of 4 bytes, so the description is
             // consistent in itself and the level is refused for its format.
             level.desc.lPitch = 16;
         }},
        {"the top level's lock fails", true, [](SurfaceDouble& top, const std::string&) { top.Fail("Lock", E_FAIL); }},
        // Inside the last level no later read fails in its place.
        {"the file shrinks inside the last level once the surface exists", false,
         [&](SurfaceDouble&, const std::string& path) { std::filesystem::resize_file(path, file.size() - 5); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = File("after" + std::to_string(index++) + ".dds", file);
        size_t before = SurfaceCount();
        // The callback refers to this round's row and path, so it is taken away again right after
        // the load, before either goes out of scope.
        AfterCreation() = [&](SurfaceDouble& top) { c.fault(top, path); };
        EXPECT_EQ(LoadDDS(texture.handle(), path.c_str()), 1);
        AfterCreation() = nullptr;
        std::vector<SurfaceDouble*> made = CreatedSince(before);
        // All seven levels were made before the fault struck, so the checks below cover the levels
        // the reader did not reach as well.
        ASSERT_EQ(made.size(), 7u);
        for (SurfaceDouble* s : made) {
            EXPECT_FALSE(s->locked) << "a level left locked";
            EXPECT_TRUE(s->dead()) << "a surface left alive";
        }
        // Every lock that succeeded was given back before its surface went.
        EXPECT_EQ(dx->log.Count("Lock"), dx->log.Count("Unlock") + (c.lockFails ? 1 : 0));
        EXPECT_EQ(texture.Surface(0), old->iface());
        dx->log.Clear();
    }
}

TEST_F(Load, ALevelWhoseLockReportsAPitchInsteadOfALinearSizeLoads) {
    // A driver may report a compressed level's row of blocks as DDSD_PITCH
    // and no linear size: the pitch is not the level's memory.
    const Bytes file = dds_files::Make(kDxt5, 64, 64, 7);
    AfterCreation() = [](SurfaceDouble& top) {
        for (SurfaceDouble* level : Dx7Double::Levels(top)) {
            level->desc.dwFlags = (level->desc.dwFlags & ~DDSD_LINEARSIZE) | DDSD_PITCH;
            // For the 64-pixel top level this is 16 blocks * 16 bytes = 256, against 4096 bytes of
            // level memory. A reader taking the pitch for the size of the level would refuse the
            // file or read too little.
            level->desc.lPitch = static_cast<LONG>((level->width() + 3) / 4 * 16);
        }
    };
    ASSERT_EQ(LoadDDS(texture.handle(), File("pitch.dds", file).c_str()), 0);
    ExpectLoaded(file, kDxt5, 64, 64, 7);
}

TEST_F(Load, EachFaceOfACubeMapComesFromItsOwnPlaceInTheFile) {
    const uint32_t all = dds_files::kAllFaces;
    const Bytes file = dds_files::MakeCube(kDxt1, 16, 5, all);
    // DirectDraw gives the +X face one level fewer than the header asks:
    // the faces after it still read from their own places.
    AfterCreation() = [](SurfaceDouble& top) {
        // The top surface is the +X face, so this is its 2x2 level. The 1x1 level below loses the
        // reference its attachment held, and the list is then emptied so that the chain ends here.
        SurfaceDouble& last = *Dx7Double::Levels(top)[3];
        for (SurfaceDouble* below : last.attached) below->ReleaseImpl();
        last.attached.clear();
    };
    ASSERT_EQ(LoadDDS(texture.handle(), File("short-face.dds", file).c_str()), 0);
    SurfaceDouble& top = SurfaceDouble::Of(texture.Surface(0));
    // A face takes 128 + 32 + 8 + 8 + 8 = 184 bytes, so the second one starts at 128 + 184 = 312.
    // Reading on from where the shortened +X chain stopped would start it at 304, and every later
    // face would be off by 8 bytes.
    const dds_files::Layout layout = dds_files::LayoutOf(kDxt1, 16, 16, 5, all);
    const std::vector<uint32_t> faces = dds_files::ChainsOf(all);
    for (size_t c = 0; c < faces.size(); ++c) {
        SCOPED_TRACE("face bit " + std::to_string(faces[c]));
        std::vector<SurfaceDouble*> chain = Dx7Double::Levels(*ChainOf(top, faces[c]));
        ASSERT_EQ(chain.size(), c == 0 ? 4u : 5u);
        for (size_t i = 0; i < chain.size(); ++i)
            EXPECT_TRUE(std::equal(chain[i]->memory.begin(), chain[i]->memory.end(),
                                   file.begin() + static_cast<long>(layout.offsets[layout.At(c, i)])))
                << "level " << i;
    }
    AfterCreation() = nullptr;

    // A face DirectDraw will not give: refused, every lock and surface given
    // back.
    size_t before = SurfaceCount();
    AfterCreation() = [](SurfaceDouble& top) {
        // The failure is set from inside the call that asks for +Z, so the requests for the faces
        // before it succeed and there is work to undo.
        top.OnCall("GetAttachedSurface", [&top](const vx::testing::Call& call) {
            if (reinterpret_cast<const DDSCAPS2*>(call.args[0])->dwCaps2 & DDSCAPS2_CUBEMAP_POSITIVEZ)
                top.Fail("GetAttachedSurface", DDERR_NOTFOUND);
        });
    };
    // The surface from the first half of the test is still installed, and it is what the failed
    // load has to leave in place.
    IDirectDrawSurface7* loaded = texture.Surface(0);
    EXPECT_EQ(LoadDDS(texture.handle(), File("no-face.dds", file).c_str()), 1);
    EXPECT_EQ(texture.Surface(0), loaded);
    std::vector<SurfaceDouble*> made = CreatedSince(before);
    ASSERT_EQ(made.size(), 30u) << "six faces of five levels";
    for (SurfaceDouble* s : made) {
        EXPECT_FALSE(s->locked);
        EXPECT_TRUE(s->dead());
    }
}

TEST_F(Load, ARecordingNamesTheRecordWordThatHoldsTheLoadedSurface) {
    HostTexture any;
    BSPRecord(any.handle());
    const std::string path = File("rec.dds", dds_files::Make(kDxt3, 16, 16, 5));
    ASSERT_EQ(LoadDDS(texture.handle(), path.c_str()), 0);
    ASSERT_EQ(BSPCountTextures(), 1) << "the mip-mapped surface was seen by the CreateSurface interceptor";
    // Where the runtime finds the surface, not the reader's own variable.
    ASSERT_EQ(BSPGetTexture(1), vx::testing::Address(&texture.Word(0, records::kSurface)));
    // The entry is the address of a word, not a surface. Following it must give what the record
    // holds now.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(BSPGetTexture(1)), Word(texture.Surface(0)));

    // A load that fails once its surface exists installs nothing, and its
    // creation leaves no entry.
    AfterCreation() = [](SurfaceDouble& top) { top.Fail("Lock", E_FAIL); };
    // The same file loaded well above, so the failing top lock is the only difference. Entries
    // count from 1, and asking for entry 2 gives 0 because just the first load left one.
    EXPECT_EQ(LoadDDS(texture.handle(), path.c_str()), 1);
    EXPECT_EQ(BSPCountTextures(), 1);
    EXPECT_EQ(BSPGetTexture(2), 0u);
    BSPStopRecord();
}

// A DDS file's texture asks for no memory caps: a driver without DXT
// textures in video memory puts it in system memory, and it loads whole
// under every answer.
using LoadUnderEveryDriver = vx::testing::UnderEvery<Load, vx::testing::VidmemDxt>;

TEST_P(LoadUnderEveryDriver, TheFilesOfRealWritersLoadWhole) {
    // A driver that refuses DXT textures in video memory still lets the load succeed. The
    // difference shows in the caps of the surface that was made, and the callback checks it in
    // both directions.
    const bool refused = vx::testing::VidmemDxtRefusal(GetParam()) != DD_OK;
    LoadEachWriterFile([refused](SurfaceDouble& top) {
        EXPECT_EQ((top.desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0, refused);
    });
}

// A file asking for texture management gets a managed texture, which a
// driver without texture hardware refuses (dsurface.c CompressedTest): then
// the texture stays as it was.
TEST_P(LoadUnderEveryDriver, AManagedTextureTakesTheDriversAnswer) {
    Bytes file = dds_files::Make(kDxt5, 16, 16, 5);
    dds_files::Set(file, at::kCaps2, DDSCAPS2_TEXTUREMANAGE);
    const bool refused = GetParam() == vx::testing::VidmemDxt::kNoTextureHw;
    const size_t before = SurfaceCount();
    EXPECT_EQ(LoadDDS(texture.handle(), File("managed.dds", file).c_str()), refused ? 1 : 0);
    if (refused) {
        EXPECT_EQ(texture.Surface(0), old->iface());
        // The count includes dead surfaces, so this says that creation itself was refused, not
        // that a surface was made and then released.
        EXPECT_EQ(SurfaceCount(), before) << "nothing was made";
    } else {
        ExpectLoaded(file, kDxt5, 16, 16, 5);
        EXPECT_EQ(SurfaceDouble::Of(texture.Surface(0)).desc.ddsCaps.dwCaps2, DDSCAPS2_TEXTUREMANAGE);
    }
}

VX_UNDER_EVERY_ANSWER(LoadUnderEveryDriver);

// Some drivers report a row pitch where the lock of a video-memory DXT level
// has its linear size: every file loads as where they report the size.
using LoadUnderEveryLockSize = vx::testing::UnderEvery<Load, vx::testing::DxtLockSize>;

TEST_P(LoadUnderEveryLockSize, DamagedFilesAreRefusedWholeOrLoadedWhole) { LoadEachDamagedFile(); }

TEST_P(LoadUnderEveryLockSize, FilesOfRealWritersLoadWhole) { LoadEachWriterFile(); }

VX_UNDER_EVERY_ANSWER(LoadUnderEveryLockSize);

TEST_F(Load, ALevelLockedWithARowPitchWiderThanItsBlocksIsFilledRowByRow) {
    // Rows of blocks 16 bytes further apart than their bytes, reported as the
    // linear size: each row of the file lands at its row, and the bytes
    // between rows are not written.
    constexpr uint32_t kPad = 16;
    constexpr uint8_t kUnwritten = 0xA5;
    const Bytes file = dds_files::Make(kDxt1, 64, 32, 6);
    const auto rowBytes = [](const SurfaceDouble& level) { return (level.width() + 3) / 4 * 8; };
    const auto rows = [](const SurfaceDouble& level) { return (level.height() + 3) / 4; };
    // The top level has 16 blocks in a row, 128 bytes, so its 8 rows stand 144 bytes apart. Levels
    // with a single row give 0 and are left as they were made: padding an 8x4 level would report
    // 32 bytes for its 16.
    const auto pitch = [&](const SurfaceDouble& level) { return rows(level) > 1 ? rowBytes(level) + kPad : 0; };
    AfterCreation() = [&](SurfaceDouble& top) {
        for (SurfaceDouble* level : Dx7Double::Levels(top))
            if (pitch(*level) != 0) {
                // 144 bytes lie between one row (128) and the whole level (1024), so the value can
                // only work as the distance between rows.
                level->desc.dwLinearSize = pitch(*level);
                // The memory grows to match, 144 * 8 = 1152 bytes for the top level, and is filled
                // with a marker that shows later which bytes were written.
                level->memory.assign(size_t{pitch(*level)} * rows(*level), kUnwritten);
            }
    };
    ASSERT_EQ(LoadDDS(texture.handle(), File("row-pitch.dds", file).c_str()), 0);
    const dds_files::Layout layout = dds_files::LayoutOf(kDxt1, 64, 32, 6);
    const std::vector<SurfaceDouble*> chain = Dx7Double::Levels(SurfaceDouble::Of(texture.Surface(0)));
    ASSERT_EQ(chain.size(), 6u);
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        const SurfaceDouble& level = *chain[i];
        const uint32_t step = pitch(level) != 0 ? pitch(level) : rowBytes(level);
        for (uint32_t r = 0; r < rows(level); ++r) {
            const auto at = level.memory.begin() + static_cast<long>(r * step);
            EXPECT_TRUE(std::equal(at, at + rowBytes(level),
                                   file.begin() + static_cast<long>(layout.offsets[i] + r * rowBytes(level))))
                << "row " << r;
            if (pitch(level) != 0) {
                // The memory has padding after the last row too, so the check holds for every row.
                // Copying the level as one block would overwrite the marker in the first gap.
                EXPECT_EQ(std::count(at + rowBytes(level), at + step, kUnwritten), long{kPad}) << "row " << r;
            }
        }
    }
}

TEST_F(Load, ACubeMapOfSomeFacesIsAskedForWithAllSixAndFillsItsOwnInTheFilesOrder) {
    const uint32_t someFaces = dds_files::kFaces[1] | dds_files::kFaces[4];  // -X and +Z
    // The file holds two faces of 184 bytes, -X at offset 128 and +Z at 312, with no room left for
    // the four that are absent.
    const Bytes file = dds_files::MakeCube(kDxt1, 16, 5, someFaces);
    const DDSURFACEDESC2& asked = WatchCreation();
    ASSERT_EQ(LoadDDS(texture.handle(), File("two-faces.dds", file).c_str()), 0);
    EXPECT_EQ(asked.ddsCaps.dwCaps2, DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES);
    ExpectLoaded(file, kDxt1, 16, 16, 5, someFaces);
    EXPECT_EQ(dx->log.Count("Lock"), 10) << "the file's two faces of five levels";
    SurfaceDouble& top = SurfaceDouble::Of(texture.Surface(0));
    for (uint32_t face : dds_files::kFaces) {
        // The faces of the file were compared above. The others must exist, since all six were
        // asked for, but keep the zeros they were made with.
        if (face & someFaces) continue;
        SCOPED_TRACE("face bit " + std::to_string(face));
        SurfaceDouble* chain = ChainOf(top, face);
        ASSERT_NE(chain, nullptr);
        for (SurfaceDouble* level : Dx7Double::Levels(*chain))
            EXPECT_EQ(std::count(level->memory.begin(), level->memory.end(), 0), long(level->memory.size()))
                << "as DirectDraw made it";
    }
}

TEST_F(Load, ACubeMapWhoseTopSurfaceWillNotGiveItsCapsLeavesNoSurfaceAlive) {
    const Bytes file = dds_files::MakeCube(kDxt1, 16, 5, dds_files::kAllFaces);
    const size_t before = SurfaceCount();
    // Comes before any level is locked, so there are no locks to undo here, just the 30 surfaces.
    AfterCreation() = [](SurfaceDouble& top) { top.Fail("GetCaps", E_FAIL); };
    EXPECT_EQ(LoadDDS(texture.handle(), File("no-caps.dds", file).c_str()), 1);
    const std::vector<SurfaceDouble*> made = CreatedSince(before);
    ASSERT_EQ(made.size(), 30u) << "six faces of five levels";
    for (SurfaceDouble* s : made) EXPECT_TRUE(s->dead()) << "a surface left alive";
    EXPECT_EQ(dx->log.Count("Lock"), 0);
    EXPECT_EQ(texture.Surface(0), old->iface());
}

TEST_F(Load, AStepThatReportsSuccessWithoutASurfaceEndsTheChain) {
    // Level 2 answers the step below it with success and no surface: the
    // chain ends there, filled down to level 2, and nothing is followed.
    const Bytes file = dds_files::Make(kDxt5, 64, 64, 7);
    AfterCreation() = [](SurfaceDouble& top) {
        // Changes the entry of level 2 alone; the levels above it still answer with the real next
        // level.
        Dx7Double::Levels(top)[2]->table().GetAttachedSurface = &vx::testing::NoAttachedSurfaceButSuccess;
    };
    ASSERT_EQ(LoadDDS(texture.handle(), File("no-level.dds", file).c_str()), 0);
    // Levels 0, 1 and 2. The load still returns 0, so a chain that ends early counts as loaded.
    EXPECT_EQ(dx->log.Count("Lock"), 3);
    EXPECT_EQ(dx->log.Count("Unlock"), 3);
    const dds_files::Layout layout = dds_files::LayoutOf(kDxt5, 64, 64, 7);
    const std::vector<SurfaceDouble*> chain = Dx7Double::Levels(SurfaceDouble::Of(texture.Surface(0)));
    // The double still has all seven levels attached, because only the answer of the call was
    // changed. This is what lets the loop look at the ones that were not reached.
    ASSERT_EQ(chain.size(), 7u);
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        const std::vector<uint8_t>& memory = chain[i]->memory;
        if (i <= 2) {
            EXPECT_TRUE(std::equal(memory.begin(), memory.end(), file.begin() + static_cast<long>(layout.offsets[i])));
        } else {
            EXPECT_EQ(std::count(memory.begin(), memory.end(), 0), long(memory.size())) << "not reached";
        }
    }
}

}  // namespace
