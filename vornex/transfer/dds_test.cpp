// LoadDDS on the DirectX 7 double: the damaged-file table, the levels read
// into the chain DirectDraw built, the frame record and the references, and
// the failures that come after the surface exists (each lock given back).
#include "transfer/dds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/attach.h"
#include "core/device_control.h"
#include "core/library_state.h"
#include "dds_files.h"
#include "after_creation.h"
#include "testing/attached_double.h"
#include "testing/host_records.h"

namespace {

using namespace dx;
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

std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "vx_dds_test_" + name;
}

class Load : public DoubleTest {
protected:
    void SetUp() override {
        DoubleTest::SetUp();
        dx->directDraw->table().CreateSurface = &vx::testing::CreateAndHandOver;
        ASSERT_EQ(Attach(), 0);
        // The runtime's own 16-bit texture: its frame record holds its only
        // reference, the test one more to look at it afterwards.
        old = dx->NewTexture(64, 64, format::R5G6B5());
        old->AddRefImpl();
        texture.AddFrame(old->iface());
        dx->log.Clear();
    }
    void TearDown() override {
        AfterCreation() = nullptr;
        for (const std::string& path : paths) std::remove(path.c_str());
        if (IDirectDrawSurface7* s = texture.Surface(0)) s->Release();
        DoubleTest::TearDown();
    }

    std::string File(const std::string& name, const Bytes& bytes) {
        std::string path = TempPath(name);
        EXPECT_TRUE(dds_files::Write(path, bytes));
        paths.push_back(path);
        return path;
    }
    size_t SurfaceCount() const { return dx->Surfaces(dx->directDraw).size(); }
    std::vector<SurfaceDouble*> CreatedSince(size_t before) const {
        std::vector<SurfaceDouble*> all = dx->Surfaces(dx->directDraw);
        return {all.begin() + static_cast<long>(before), all.end()};
    }
    // Each level of the chain at offset 12 holds the file's bytes for it.
    void ExpectLoaded(const Bytes& file, uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels) {
        SurfaceDouble& top = SurfaceDouble::Of(texture.Surface(0));
        std::vector<SurfaceDouble*> chain = Dx7Double::Levels(top);
        ASSERT_EQ(chain.size(), levels);
        EXPECT_EQ(top.desc.ddpfPixelFormat.dwFourCC, fourCC);
        EXPECT_EQ(top.width(), width);
        EXPECT_EQ(top.height(), height);
        dds_files::Layout layout = dds_files::LayoutOf(fourCC, width, height, levels);
        for (size_t i = 0; i < chain.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(i));
            ASSERT_EQ(chain[i]->memory.size(), layout.sizes[i]);
            EXPECT_TRUE(std::equal(chain[i]->memory.begin(), chain[i]->memory.end(),
                                   file.begin() + static_cast<long>(layout.offsets[i])));
        }
    }

    HostTexture texture;
    SurfaceDouble* old = nullptr;
    std::vector<std::string> paths;
};

TEST_F(Load, DamagedFilesAreRefusedWholeOrLoadedWhole) {
    int index = 0;
    for (const dds_files::Case& c : dds_files::DamagedFiles(VX_DDS_FIXTURES)) {
        SCOPED_TRACE(c.what);
        std::string path = File("case" + std::to_string(index++) + ".dds", c.file);
        size_t before = SurfaceCount();
        dx->log.Clear();
        int32_t result = LoadDDS(texture.handle(), path.c_str());
        for (const std::string& leak : dx->Leaks())
            if (leak.find("locked") != std::string::npos) {
                ADD_FAILURE() << leak;
            }
        if (!c.loads) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(texture.Surface(0), old->iface());
            EXPECT_EQ(texture.Word(0, records::kSecondSurface), records::kUntouched);
            for (SurfaceDouble* s : CreatedSince(before)) EXPECT_TRUE(s->dead()) << "a surface was left alive";
            if (c.refusedBeforeCreation) {
                EXPECT_EQ(dx->log.Count("CreateSurface"), 0);
            }
            continue;
        }
        ASSERT_EQ(result, 0);
        ExpectLoaded(c.file, c.fourCC, c.width, c.height, c.levels);
        EXPECT_EQ(dx->log.Count("Lock"), int(c.levels));
        EXPECT_EQ(dx->log.Count("Unlock"), int(c.levels));
        // Back to the runtime's texture for the next case.
        texture.Surface(0)->Release();
        texture.Word(0, records::kSurface) = Word(old->iface());
        if (old->refs() == 1) old->AddRefImpl();
    }
}

TEST_F(Load, FilesOfRealWritersLoadWhole) {
    for (const dds_files::WriterFile& c : dds_files::WriterFiles()) {
        SCOPED_TRACE(c.name);
        Bytes file = dds_files::ReadAll(std::string(VX_DDS_FIXTURES) + "/" + c.name);
        ASSERT_FALSE(file.empty());
        ASSERT_EQ(LoadDDS(texture.handle(), (std::string(VX_DDS_FIXTURES) + "/" + c.name).c_str()), 0);
        ExpectLoaded(file, c.fourCC, c.width, c.height, c.levels);
        texture.Surface(0)->Release();
        texture.Word(0, records::kSurface) = Word(old->iface());
        old->AddRefImpl();
    }
}

TEST_F(Load, ReadsEachLevelOfTheChainIntoItsLock) {
    struct Case {
        uint32_t fourCC, width, height, levels;
        std::vector<uint32_t> sizes;
    };
    const std::vector<Case> cases = {
        {kDxt1, 64, 64, 7, {2048, 512, 128, 32, 8, 8, 8}},
        {kDxt3, 32, 8, 6, {256, 64, 32, 16, 16, 16}},
        {kDxt5, 4, 4, 1, {16}},
        {kDxt5, 8, 128, 8, {1024, 256, 128, 64, 32, 16, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_EQ(dds_files::LevelSizes(c.width, c.height, dds_files::BlockBytes(c.fourCC), c.levels), c.sizes);
        Bytes file = dds_files::Make(c.fourCC, c.width, c.height, c.levels);
        dx->log.Clear();
        ASSERT_EQ(LoadDDS(texture.handle(), File("levels.dds", file).c_str()), 0);
        ExpectLoaded(file, c.fourCC, c.width, c.height, c.levels);
        // Locked with DDLOCK_WAIT, no rectangle, no event.
        for (const auto& args : dx->log.ArgsOf("Lock")) {
            EXPECT_EQ(args[0], 0u);
            EXPECT_EQ(args[2], DDLOCK_WAIT);
            EXPECT_EQ(args[3], 0u);
        }
        // One step below each level; the last finds nothing and ends the chain.
        EXPECT_EQ(dx->log.Count("GetAttachedSurface"), int(c.levels));
        texture.Surface(0)->Release();
        texture.Word(0, records::kSurface) = Word(old->iface());
        if (old->refs() == 1) old->AddRefImpl();
    }
}

TEST_F(Load, TheFileDescriptionReachesDirectDrawWithoutItsSurfaceAddress) {
    Bytes file = dds_files::Make(kDxt5, 16, 16, 3);
    dds_files::Set(file, at::kFlags, dds_files::Get(file, at::kFlags) | dds_files::kFlagLpSurface | 0x40000000);
    dds_files::Set(file, at::kSurface, 0x12345678);
    dds_files::Set(file, 32, 0xAB);          // dwAlphaBitDepth
    dds_files::Set(file, 52, 0x00FF00FF);    // ddckCKDestBlt low
    dds_files::Set(file, 124, 3);            // dwTextureStage
    DDSURFACEDESC2 asked{};
    dx->directDraw->OnCall("CreateSurface", [&](const vx::testing::Call& call) {
        asked = *reinterpret_cast<const DDSURFACEDESC2*>(call.args[0]);
    });
    ASSERT_EQ(LoadDDS(texture.handle(), File("desc.dds", file).c_str()), 0);
    DDSURFACEDESC2 header;
    std::memcpy(&header, file.data() + 4, sizeof header);
    EXPECT_EQ(asked.dwFlags, header.dwFlags & ~DDSD_LPSURFACE);
    EXPECT_EQ(asked.lpSurface, nullptr);
    header.dwFlags &= ~DDSD_LPSURFACE;
    header.lpSurface = nullptr;
    EXPECT_EQ(std::memcmp(&asked, &header, sizeof header), 0) << "every other word as the file has it";
    EXPECT_EQ(dx->log.Named("CreateSurface")[0].args[2], 0u) << "no outer object";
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
    texture.Word(0, records::kSecondSurface) = Word(first->iface());
    ASSERT_EQ(LoadDDS(texture.handle(), path.c_str()), 0);
    EXPECT_NE(texture.Surface(0), first->iface());
    EXPECT_EQ(texture.Word(0, records::kSecondSurface), Word(first->iface()));
    EXPECT_EQ(first->refs(), 1u) << "alive for offset 16, with no reference added";
    first->ReleaseImpl();  // the runtime's part when it lets the record go
    texture.Word(0, records::kSecondSurface) = records::kUntouched;
}

TEST_F(Load, RefusedWithoutAnyCall) {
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
        EXPECT_TRUE(dx->log.All().empty());
        EXPECT_EQ(texture.Surface(0), old->iface());
    }
    std::filesystem::remove(folder);

    ASSERT_EQ(RemoveSystemProperties(), 1);
    dx->log.Clear();
    EXPECT_EQ(LoadDDS(texture.handle(), path.c_str()), 1) << "detached";
    EXPECT_TRUE(dx->log.All().empty());
}

TEST_F(Load, AFrameRecordWithoutASurfaceGetsTheLoadedOne) {
    HostTexture bare;
    bare.AddFrame(nullptr);
    ASSERT_EQ(LoadDDS(bare.handle(), File("bare.dds", dds_files::Make(kDxt1, 8, 8, 1)).c_str()), 0);
    ASSERT_NE(bare.Surface(0), nullptr);
    bare.Surface(0)->Release();
}

TEST_F(Load, FailuresAfterCreationGiveBackEveryLockAndSurface) {
    const Bytes file = dds_files::Make(kDxt5, 64, 64, 7);
    const dds_files::Layout layout = dds_files::LayoutOf(kDxt5, 64, 64, 7);
    struct Case {
        const char* what;
        bool lockFails;
        std::function<void(SurfaceDouble& top, const std::string& path)> fault;
    };
    const std::vector<Case> cases = {
        {"the lock of level 2 fails", true,
         [](SurfaceDouble& top, const std::string&) { Dx7Double::Levels(top)[2]->Fail("Lock", kSurfaceLost); }},
        {"the file shrinks inside level 3 once the surface exists", false,
         [&](SurfaceDouble&, const std::string& path) {
             std::filesystem::resize_file(path, layout.offsets[3] + 5);
         }},
        {"level 1 reports less memory than its blocks", false,
         [](SurfaceDouble& top, const std::string&) { Dx7Double::Levels(top)[1]->desc.dwLinearSize = 512; }},
        {"level 4 is locked as an RGB surface", false,
         [](SurfaceDouble& top, const std::string&) {
             SurfaceDouble& level = *Dx7Double::Levels(top)[4];
             level.desc.ddpfPixelFormat = format::X8R8G8B8();
             level.desc.dwFlags = (level.desc.dwFlags & ~DDSD_LINEARSIZE) | DDSD_PITCH;
             level.desc.lPitch = 16;
         }},
        {"the top level's lock fails", true, [](SurfaceDouble& top, const std::string&) { top.Fail("Lock", E_FAIL); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = File("after" + std::to_string(index++) + ".dds", file);
        size_t before = SurfaceCount();
        AfterCreation() = [&](SurfaceDouble& top) { c.fault(top, path); };
        EXPECT_EQ(LoadDDS(texture.handle(), path.c_str()), 1);
        AfterCreation() = nullptr;
        std::vector<SurfaceDouble*> made = CreatedSince(before);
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

TEST_F(Load, ARecordingNamesTheRecordWordThatHoldsTheLoadedSurface) {
    HostTexture any;
    BSPRecord(any.handle());
    const std::string path = File("rec.dds", dds_files::Make(kDxt3, 16, 16, 5));
    ASSERT_EQ(LoadDDS(texture.handle(), path.c_str()), 0);
    ASSERT_EQ(BSPCountTextures(), 1) << "the mip-mapped surface was seen by the CreateSurface interceptor";
    // Where the runtime finds the surface, not the reader's own variable.
    ASSERT_EQ(BSPGetTexture(1), vx::testing::Address(&texture.Word(0, records::kSurface)));
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(BSPGetTexture(1)), Word(texture.Surface(0)));

    // A load that fails once its surface exists installs nothing, and its
    // creation leaves no entry.
    AfterCreation() = [](SurfaceDouble& top) { top.Fail("Lock", E_FAIL); };
    EXPECT_EQ(LoadDDS(texture.handle(), path.c_str()), 1);
    EXPECT_EQ(BSPCountTextures(), 1);
    EXPECT_EQ(BSPGetTexture(2), 0u);
    BSPStopRecord();
}

}  // namespace
