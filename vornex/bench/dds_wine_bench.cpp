// What LoadDDS costs on Wine's real DirectDraw against the least a loader can
// do. Not a test: tools/bench-dds.sh runs it.
//
// A 2048×2048 DXT5 file with its full chain (12 levels, 5.6 MB) is loaded
// again and again, alternately by LoadDDS (vornex.dll attached to a
// host-simulator device, a host texture's frame 0 replaced each time) and by
// the minimal loader below: read the header, create the surface from it, then
// read each level straight into its lock. Both create through the same
// patched CreateSurface slot and read the same (cached) file. Each round
// times one load of each, the order changing every round; the medians give
// the figure. The loaded surfaces are released outside the timing.
//
//   dds_wine_bench.exe [rounds]   (default 41)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hostsim.h"
#include "testing/dds_files.h"

namespace {

using namespace hostsim;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

// The minimal loader: no checks beyond what keeps it from crashing on the
// one well-formed file it is given.
IDirectDrawSurface7* MinimalLoad(IDirectDraw7* directDraw, const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    DWORD magic;
    DDSURFACEDESC2 desc;
    std::fread(&magic, 4, 1, f);
    std::fread(&desc, sizeof desc, 1, f);
    desc.dwFlags &= ~DDSD_LPSURFACE;
    desc.lpSurface = nullptr;
    DWORD block = desc.ddpfPixelFormat.dwFourCC == MAKEFOURCC('D', 'X', 'T', '1') ? 8 : 16;
    IDirectDrawSurface7* top = nullptr;
    if (FAILED(directDraw->CreateSurface(&desc, &top, nullptr))) {
        std::fclose(f);
        return nullptr;
    }
    IDirectDrawSurface7* level = top;
    level->AddRef();
    while (level) {
        DDSURFACEDESC2 locked{};
        locked.dwSize = sizeof locked;
        level->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
        std::fread(locked.lpSurface, 1, ((locked.dwWidth + 3) / 4) * ((locked.dwHeight + 3) / 4) * block, f);
        level->Unlock(nullptr);
        DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX, 0, 0, 0};
        IDirectDrawSurface7* next = nullptr;
        if (FAILED(level->GetAttachedSurface(&caps, &next))) next = nullptr;
        level->Release();
        level = next;
    }
    std::fclose(f);
    return top;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 41;
    try {
        std::string path = Library::BesideProgram("dds_bench_2048_dxt5.dds");
        if (!dds_files::Write(path, dds_files::Make(dds_files::FourCC("DXT5"), 2048, 2048, 12)))
            throw HostError("cannot write " + path);

        Library library(Library::BesideProgram("vornex.dll"));
        Vornex vornex(library);
        auto LoadDDS = library.Bind(HOST_EXPORT(LoadDDS));
        HostDevice host;
        if (vornex.SetSystemProperties(host.direct3D, host.device, host.directDraw, 1, 1) != 0)
            throw HostError("SetSystemProperties failed");
        {
            HostTexture texture;
            // A stand-in the runtime keeps alive on its own: LoadDDS's Release
            // of it is one decrement, not a free.
            IDirectDrawSurface7* standIn = host.CreateSurface(DDSCAPS_TEXTURE, 4, 4, 0);
            texture.frames.AddFrame(standIn);
            standIn->AddRef();
            FrameRecord& record = *texture.frames.record(0);

            std::vector<double> viaLoadDDS, minimal;
            for (int round = -2; round < rounds; ++round) {  // two rounds to warm up
                for (int turn = 0; turn < 2; ++turn) {
                    bool library = (turn == 0) == (round % 2 == 0);
                    double from = Now(), took;
                    IDirectDrawSurface7* loaded;
                    if (library) {
                        standIn->AddRef();
                        record[FrameOffset::kSurface / 4] = reinterpret_cast<uint32_t>(standIn);
                        if (LoadDDS(texture.handle(), path.c_str()) != 0) throw HostError("LoadDDS failed");
                        took = Now() - from;
                        loaded = texture.frames.surface(0);
                        record[FrameOffset::kSurface / 4] = reinterpret_cast<uint32_t>(standIn);
                    } else {
                        loaded = MinimalLoad(host.directDraw, path.c_str());
                        took = Now() - from;
                        if (!loaded) throw HostError("the minimal loader failed");
                    }
                    loaded->Release();
                    if (round >= 0) (library ? viaLoadDDS : minimal).push_back(took);
                }
            }
            double a = Median(viaLoadDDS), b = Median(minimal);
            std::printf("LoadDDS of a 2048x2048 DXT5 file, 12 levels, %d interleaved rounds\n", rounds);
            std::printf("  LoadDDS         median %8.3f ms  (fastest %.3f)\n", a * 1e3,
                        *std::min_element(viaLoadDDS.begin(), viaLoadDDS.end()) * 1e3);
            std::printf("  minimal loader  median %8.3f ms  (fastest %.3f)\n", b * 1e3,
                        *std::min_element(minimal.begin(), minimal.end()) * 1e3);
            std::printf("  ratio LoadDDS / minimal: %.3f\n", a / b);
            standIn->Release();
        }
        vornex.RemoveSystemProperties();
        for (const std::string& leak : host.Release()) std::printf("leak: %s\n", leak.c_str());
        DeleteFileA(path.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dds_wine_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
