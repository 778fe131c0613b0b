// What a process and a DirectDraw object hold at one moment: the figures the
// export sweep compares before and after each call, and the soak run prints.
//
// Wine answers GetGuiResources with 0 and GetProcessMemoryInfo's PrivateUsage
// with 0; there the counts come from what Wine does keep (see census.cpp), so
// the figures mean the same on Windows and under Wine.
#pragma once

#include <windows.h>
#include <ddraw.h>
#include <d3d.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

// Bytes of memory committed privately by this process.
uint64_t PrivateBytes();
// Bytes in use in the process's Win32 heaps (every heap GetProcessHeaps
// lists, walked block by block): what the program and the DLLs it loaded
// allocate, without what the platform's own native libraries hold.
uint64_t HeapBytes();
// GDI objects (device contexts, bitmaps, brushes, ...) this process holds.
uint32_t GdiObjects();
// USER objects (windows) this process holds.
uint32_t UserObjects();

// Every surface of a DirectDraw object (EnumSurfaces: existing surfaces of
// any description, depth buffers and mip sub-levels included) with its
// reference count, plus the counts of the objects the host runtime owns.
struct SurfaceCensus {
    struct Entry {
        IDirectDrawSurface7* surface;
        ULONG references;
        bool operator==(const Entry& other) const {
            return surface == other.surface && references == other.references;
        }
    };
    std::vector<Entry> surfaces;  // newest first, as DirectDraw lists them
    ULONG directDrawReferences = 0;
    ULONG deviceReferences = 0;   // 0 when no device was given
    uint32_t gdiObjects = 0;
    uint32_t userObjects = 0;
};

// `device` may be null.
SurfaceCensus TakeCensus(IDirectDraw7* directDraw, IDirect3DDevice7* device);
// The number of surfaces alone.
size_t CountSurfaces(IDirectDraw7* directDraw);

// One line per difference between two censuses; empty when they agree.
std::vector<std::string> CensusDifferences(const SurfaceCensus& before, const SurfaceCensus& after);

// Every surface of `directDraw` that cannot be locked now (each is locked and
// unlocked again), with the failing result: a surface left locked, or with a
// device context not given back, refuses the lock.
std::vector<std::string> UnlockableSurfaces(IDirectDraw7* directDraw);

}  // namespace hostsim
