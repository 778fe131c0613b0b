// A coverage-guided fuzzer for the DDS reader (libFuzzer, natively against
// the DirectX 7 double, with AddressSanitizer): tools/fuzz-dds.sh builds and
// runs it. Each input is written to a file and loaded into a fresh texture of
// an attached library. Beyond the sanitizers' own findings, the run stops on
// any of these:
//   - a result other than 0 or 1;
//   - a refusal that changed the texture or left a surface alive;
//   - a load whose levels do not hold the file's bytes, level after level
//     from offset 128 (face after face of a cube map);
//   - a reference, lock or DC not given back, or a misuse of the double (a
//     description DirectDraw would not take, such as DDSD_LPSURFACE).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/attach.h"
#include "core/library_state.h"
#include "testing/dx7_double.h"
#include "testing/host_records.h"
#include "transfer/dds.h"

namespace {

using vx::testing::Dx7Double;
using vx::testing::HostTexture;
using vx::testing::SurfaceDouble;

[[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "dds_fuzz finding: %s\n", what.c_str());
    std::abort();
}

const std::string& InputPath() {
    static const std::string path = "/tmp/vx_dds_fuzz_" + std::to_string(getpid()) + ".dds";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f) Finding("cannot write the input file");
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::memset(&vx::state, 0, sizeof vx::state);
    Dx7Double dx;
    if (SetSystemProperties(dx.direct3D->iface(), dx.device->iface(), dx.directDraw->iface(), 1, 1) != 0)
        Finding("attachment failed");
    SurfaceDouble* old = dx.NewTexture(8, 8, vx::testing::format::R5G6B5());
    old->AddRefImpl();  // the frame record's reference
    HostTexture texture;
    texture.AddFrame(old->iface());
    size_t before = dx.Surfaces(dx.directDraw).size();

    int32_t result = LoadDDS(texture.handle(), InputPath().c_str());
    if (result == 1) {
        if (texture.Surface(0) != old->iface() || old->refs() != 2) Finding("a refusal changed the texture");
        std::vector<SurfaceDouble*> all = dx.Surfaces(dx.directDraw);
        for (size_t i = before; i < all.size(); ++i)
            if (!all[i]->dead()) Finding("a refusal left a surface alive");
        old->ReleaseImpl();
    } else if (result == 0) {
        if (old->refs() != 1) Finding("the replaced surface's reference did not go");
        SurfaceDouble& top = SurfaceDouble::Of(texture.Surface(0));
        // The chains the file fills: the top's, or each face the header
        // names, in the file's order. A cube map is made with all six faces,
        // +X the top; the faces the header does not name are not the file's.
        std::vector<SurfaceDouble*> chains = {&top};
        if (top.desc.ddsCaps.dwCaps2 & dx::DDSCAPS2_CUBEMAP) {
            dx::DWORD named = 0;  // the header's dwCaps2: 4 + 108 bytes in
            if (size >= 116) std::memcpy(&named, data + 112, sizeof named);
            chains.clear();
            for (dx::DWORD face = dx::DDSCAPS2_CUBEMAP_POSITIVEX; face <= dx::DDSCAPS2_CUBEMAP_NEGATIVEZ; face <<= 1) {
                if (!(named & face)) continue;
                if (face == dx::DDSCAPS2_CUBEMAP_POSITIVEX) {
                    chains.push_back(&top);
                } else if (SurfaceDouble* other = top.FindAttached({0, dx::DDSCAPS2_CUBEMAP | face, 0, 0})) {
                    chains.push_back(other);
                } else {
                    Finding("a face the header names was not made");
                }
            }
        }
        size_t offset = 128;
        for (SurfaceDouble* chain : chains)
            for (SurfaceDouble* level : Dx7Double::Levels(*chain)) {
                if (offset + level->memory.size() > size) Finding("a level holds more than the file");
                if (!level->memory.empty() && std::memcmp(level->memory.data(), data + offset, level->memory.size()))
                    Finding("a level does not hold the file's bytes");
                offset += level->memory.size();
            }
        texture.Surface(0)->Release();
    } else {
        Finding("result " + std::to_string(result));
    }
    RemoveSystemProperties();
    for (const std::string& leak : dx.Leaks()) Finding("not given back: " + leak);
    if (::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed()) Finding("the double reported a misuse");
    return 0;
}
