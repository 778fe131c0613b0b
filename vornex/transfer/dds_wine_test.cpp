// LoadDDS against Wine's real DirectDraw: the DDS files two real writers made
// (ImageMagick, nvcompress) load byte for byte into the chain DirectDraw
// builds, and the damaged-file table is refused whole or loaded whole there
// too, with every surface the reader made given back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "attached_host.h"
#include "render_target_support.h"
#include "testing/dds_files.h"

namespace {

using dds_files::Bytes;
using hostsim::FrameRecord;
using vx_wine::AttachedHost;

std::string Fixture(const std::string& name) { return std::string(VX_DDS_FIXTURES) + "/" + name; }

class LoadDDSOnWine : public AttachedHost {
protected:
    void SetUp() override {
        AttachedHost::SetUp();
        if (HasFatalFailure()) return;
        LoadDDS = Bind(HOST_EXPORT(LoadDDS));
        old = host->CreateSurface(DDSCAPS_TEXTURE, 64, 64, host->Color(10, 20, 30));
        texture = std::make_unique<hostsim::HostTexture>();
        texture->frames.AddFrame(old);
        old->AddRef();  // the test's own, to see what becomes of it
    }
    void TearDown() override {
        texture.reset();  // the record's reference goes before the leak check
        if (old) old->Release();
        AttachedHost::TearDown();
    }

    // A chain of the texture now at offset 12 (the face `face` of a cube
    // map, a dwCaps2 face bit; 0 for a 2D texture), each level with what its
    // lock shows.
    struct Level {
        DWORD width, height;
        DDPIXELFORMAT format;
        Bytes bytes;
    };
    std::vector<Level> Chain(uint32_t face = 0) {
        std::vector<Level> levels;
        IDirectDrawSurface7* level = texture->frames.surface(0);
        if (face == 0 || (hostsim::DescriptionOf(level).ddsCaps.dwCaps2 & face)) {
            level->AddRef();
        } else {
            DDSCAPS2 caps{0, DDSCAPS2_CUBEMAP | face, 0, 0};
            hostsim::Check(texture->frames.surface(0)->GetAttachedSurface(&caps, &level), "GetAttachedSurface(face)");
        }
        while (level) {
            DDSURFACEDESC2 desc{};
            desc.dwSize = sizeof desc;
            hostsim::Check(level->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), "Lock(level)");
            auto* p = static_cast<const uint8_t*>(desc.lpSurface);
            levels.push_back({desc.dwWidth, desc.dwHeight, desc.ddpfPixelFormat,
                              Bytes(p, p + dds_files::LevelBytes(desc.dwWidth, desc.dwHeight,
                                                                 dds_files::BlockBytes(desc.ddpfPixelFormat.dwFourCC)))});
            level->Unlock(nullptr);
            // The sub-level caps: below a cube's top face, DDSCAPS_MIPMAP
            // alone finds another face.
            DDSCAPS2 caps{DDSCAPS_MIPMAP, DDSCAPS2_MIPMAPSUBLEVEL, 0, 0};
            IDirectDrawSurface7* next = nullptr;
            if (FAILED(level->GetAttachedSurface(&caps, &next))) next = nullptr;
            level->Release();
            level = next;
        }
        return levels;
    }

    // The level bytes of `file` (laid out as the writers lay them out) are
    // what each level of each loaded chain (each face of a cube map of
    // `faces`) holds.
    void ExpectLoaded(const Bytes& file, uint32_t fourCC, uint32_t width, uint32_t height, uint32_t levels,
                      uint32_t faces = 0) {
        dds_files::Layout layout = dds_files::LayoutOf(fourCC, width, height, levels, faces);
        const std::vector<uint32_t> chains = dds_files::ChainsOf(faces);
        for (size_t c = 0; c < chains.size(); ++c) {
            SCOPED_TRACE("face bit " + std::to_string(chains[c]));
            std::vector<Level> chain = Chain(chains[c]);
            ASSERT_EQ(chain.size(), levels);
            for (size_t i = 0; i < chain.size(); ++i) {
                SCOPED_TRACE("level " + std::to_string(i));
                size_t at = layout.At(c, i);
                EXPECT_EQ(chain[i].format.dwFourCC, fourCC);
                ASSERT_EQ(chain[i].bytes.size(), layout.sizes[at]);
                ASSERT_LE(layout.offsets[at] + layout.sizes[at], file.size());
                EXPECT_TRUE(std::equal(chain[i].bytes.begin(), chain[i].bytes.end(),
                                       file.begin() + static_cast<long>(layout.offsets[at])));
            }
            EXPECT_EQ(chain[0].width, width);
            EXPECT_EQ(chain[0].height, height);
        }
    }

    // A file LoadDDS refused (1) whose chain Wine cannot make on a 16-bit
    // display (a DXT texture with a mip chain, a DXT cube map): the texture is left as it
    // was, and the case is noted.
    bool RefusedForWinesLimit(int32_t result, DWORD fourCC, DWORD width, DWORD height, DWORD levels, DWORD faces,
                              IDirectDrawSurface7* before, const char* what) {
        if (result != 1 || !hostsim::WineRefusesDxtChain(*host, fourCC, width, height, levels, 0, faces)) return false;
        EXPECT_EQ(texture->frames.surface(0), before);
        hostsim::NoteWineLimit(std::string("no DXT texture with a mip chain or cube map (D3DERR_INVALIDCALL): ") + what);
        return true;
    }

    decltype(&::LoadDDS) LoadDDS = nullptr;
    std::unique_ptr<hostsim::HostTexture> texture;
    IDirectDrawSurface7* old = nullptr;
};

TEST_F(LoadDDSOnWine, FilesOfRealWritersLoadByteForByte) {
    for (const dds_files::WriterFile& c : dds_files::WriterFiles()) {
        SCOPED_TRACE(c.name);
        Bytes file = dds_files::ReadAll(Fixture(c.name));
        ASSERT_FALSE(file.empty());
        IDirectDrawSurface7* before = texture->frames.surface(0);
        const int32_t result = LoadDDS(texture->handle(), Fixture(c.name).c_str());
        if (RefusedForWinesLimit(result, c.fourCC, c.width, c.height, c.levels, c.faces, before, c.name)) continue;
        ASSERT_EQ(result, 0);
        EXPECT_NE(texture->frames.surface(0), before);
        EXPECT_EQ(hostsim::Word(*texture->frames.record(0), hostsim::FrameOffset::kSecondSurface), 0u);
        ExpectLoaded(file, c.fourCC, c.width, c.height, c.levels, c.faces);
        // A cube map's top surface as DirectDraw returns it: the +X face.
        if (c.faces) {
            EXPECT_EQ(hostsim::DescriptionOf(texture->frames.surface(0)).ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP_ALLFACES,
                      DWORD{DDSCAPS2_CUBEMAP_POSITIVEX});
        }
    }
    EXPECT_EQ(hostsim::RefCount(old), 1u) << "the first replaced surface lost the record's reference";
}

TEST_F(LoadDDSOnWine, DamagedFilesAreRefusedWholeOrLoadedWhole) {
    ULONG directDrawRefs = hostsim::RefCount(host->directDraw);
    int index = 0;
    for (const dds_files::Case& c : dds_files::DamagedFiles(VX_DDS_FIXTURES)) {
        SCOPED_TRACE(c.what);
        // Named after this process: the same test runs on the 16-bit display
        // at the same time, from the same folder.
        std::string path = hostsim::Library::BesideProgram("dds_damaged_" + std::to_string(GetCurrentProcessId()) +
                                                           "_" + std::to_string(index++) + ".dds");
        ASSERT_TRUE(dds_files::Write(path, c.file));
        IDirectDrawSurface7* before = texture->frames.surface(0);
        int32_t result = LoadDDS(texture->handle(), path.c_str());
        DeleteFileA(path.c_str());
        if (!c.loads) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(texture->frames.surface(0), before);
            // Every surface of this DirectDraw object holds a reference to it.
            EXPECT_EQ(hostsim::RefCount(host->directDraw), directDrawRefs) << "a surface was left alive";
            continue;
        }
        if (RefusedForWinesLimit(result, c.fourCC, c.width, c.height, c.levels, c.faces, before, c.what.c_str()))
            continue;
        EXPECT_EQ(result, 0);
        if (result != 0) continue;  // the next rows still run
        ExpectLoaded(c.file, c.fourCC, c.width, c.height, c.levels, c.faces);
        directDrawRefs = hostsim::RefCount(host->directDraw);
    }
}

TEST_F(LoadDDSOnWine, ARecordingNamesTheRecordWordsOfAConversionAndALoad) {
    // A conversion and a load make DXT chains, which Wine cannot on a 16-bit display.
    if (hostsim::WineRefusesDxtChain(*host, MAKEFOURCC('D', 'X', 'T', '1'), 32, 32, 3))
        GTEST_SKIP() << "Wine limit on a 16-bit display: no DXT texture with a mip chain (D3DERR_INVALIDCALL)";
    // A mip-mapped texture of the display's format, to be converted.
    DDSURFACEDESC2 desc = hostsim::SurfaceDesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_MIPMAPCOUNT,
                                               DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
    desc.dwWidth = desc.dwHeight = 32;
    desc.dwMipMapCount = 3;
    IDirectDrawSurface7* source = nullptr;
    ASSERT_EQ(host->directDraw->CreateSurface(&desc, &source, nullptr), DD_OK);
    hostsim::HostTexture converted;
    converted.frames.AddFrame(source);

    Bind(HOST_EXPORT(BSPRecord))(0);
    ASSERT_GE(Bind(HOST_EXPORT(ConvertToDXTC))(converted.handle(), 1), 0);
    ASSERT_EQ(LoadDDS(texture->handle(), Fixture("nv-dxt1-64-mips.dds").c_str()), 0);
    Bind(HOST_EXPORT(BSPStopRecord))();

    // Each entry is the record's word at offset 12, which holds the surface.
    auto entry = Bind(HOST_WORDS(BSPGetTexture));
    ASSERT_EQ(Bind(HOST_EXPORT(BSPCountTextures))(), 2);
    const std::pair<hostsim::HostTexture*, uint32_t> expected[] = {{&converted, entry(1)}, {texture.get(), entry(2)}};
    for (const auto& [owner, at] : expected) {
        FrameRecord& record = *owner->frames.record(0);
        ASSERT_EQ(at, reinterpret_cast<uint32_t>(&record[hostsim::FrameOffset::kSurface / 4]));
        EXPECT_EQ(*reinterpret_cast<const uint32_t*>(at), reinterpret_cast<uint32_t>(owner->frames.surface(0)));
    }
}

TEST_F(LoadDDSOnWine, RefusedPaths) {
    for (const char* path : {"Z:\\nonexistent\\vx\\none.dds", "C:\\windows", "", "bad<name>.dds"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(LoadDDS(texture->handle(), path), 1);
        EXPECT_EQ(texture->frames.surface(0), old);
    }
    EXPECT_EQ(LoadDDS(0, Fixture("nv-dxt1-64-mips.dds").c_str()), 1);
    hostsim::HostTexture empty;
    empty.frames.AddEmptyFrame();
    EXPECT_EQ(LoadDDS(empty.handle(), Fixture("nv-dxt1-64-mips.dds").c_str()), 1);
}

}  // namespace
