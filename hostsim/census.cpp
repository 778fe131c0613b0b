/*
 * Counts what the process and a DirectDraw object hold, and turns two such counts into readable
 * lines. Surfaces are enumerated through a callback that records each address with its reference
 * count; the census, the plain surface count and the lock check all build on that list. GDI and
 * USER counts come from Windows, with a count made by hand when Wine answers 0. The surface
 * pointers kept in a census hold no reference, so comparing uses them as addresses only.
 */
#include "census.h"

#include <psapi.h>

#include <cstring>

#include "hostsim.h"

namespace hostsim {
namespace {

// Wine's ntdll exports wine_get_version and the Windows one does not. The answer cannot change
// while the process runs, so it is looked up once.
bool UnderWine() {
    static const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

// Wine keeps the process's GDI handles in a table that the process
// environment block points to (word 0x94 on 32-bit, as on Windows), 65536
// entries of 24 bytes: the object's address (8 bytes; the next free entry
// while free), owner (4), unique (2), type (1, zero while free), flags (1),
// user pointer (8).
uint32_t WineGdiObjects() {
    const uint8_t* peb;
    __asm__("movl %%fs:0x30, %0" : "=r"(peb));  // the thread block's word 0x30
    const uint8_t* table = *reinterpret_cast<const uint8_t* const*>(peb + 0x94);
    if (table == nullptr) return 0;
    constexpr size_t kEntries = 0x10000, kEntrySize = 24;
    uint32_t used = 0;
    for (size_t i = 0; i < kEntries; ++i) {
        // Byte 14 of an entry is its type: 8 bytes of address, 4 of owner and 2 of unique come
        // before it. Free entries are scattered, so the whole table is scanned.
        if (table[i * kEntrySize + 14] != 0) ++used;
    }
    return used;
}

// The LPARAM carries the address of the counter; returning TRUE keeps the enumeration going.
BOOL CALLBACK CountChild(HWND, LPARAM count) {
    ++*reinterpret_cast<uint32_t*>(count);
    return TRUE;
}

// Thread enumeration gives top-level windows only, and EnumChildWindows goes down through all
// their descendants, so together they count each window once.
BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
    ++*reinterpret_cast<uint32_t*>(count);
    EnumChildWindows(window, CountChild, count);
    return TRUE;
}

HRESULT WINAPI CollectSurface(IDirectDrawSurface7* surface, DDSURFACEDESC2*, void* context) {
    // Each surface arrives with a reference added for the callback.
    ULONG references = surface->Release();
    // The count stored is the one Release returned, so it leaves out the reference added for this
    // callback.
    static_cast<std::vector<SurfaceCensus::Entry>*>(context)->push_back({surface, references});
    return DDENUMRET_OK;
}

std::vector<SurfaceCensus::Entry> Surfaces(IDirectDraw7* directDraw) {
    std::vector<SurfaceCensus::Entry> surfaces;
    Check(directDraw->EnumSurfaces(DDENUMSURFACES_ALL | DDENUMSURFACES_DOESEXIST, nullptr, &surfaces,
                                   CollectSurface),
          "EnumSurfaces");
    return surfaces;
}

std::string Pointer(const void* p) { return Hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p))); }

}  // namespace

uint64_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    // The extended structure begins with the same fields as the plain one, so the cast is valid;
    // the size passed tells Windows to fill PrivateUsage too.
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        throw HostError("GetProcessMemoryInfo failed");
    // Wine reports the private commit as the page-file usage only.
    return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

uint64_t HeapBytes() {
    std::vector<HANDLE> heaps(64);
    // The return value is the number of heaps even when the array is too small, in which case
    // nothing usable was stored and a second call with a larger array follows.
    DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count);
        count = GetProcessHeaps(count, heaps.data());
    }
    uint64_t bytes = 0;
    // The second bound matters when more heaps appear between the two calls: count could then
    // exceed the array.
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        // The lock keeps other threads from changing the heap during the walk. A heap that cannot
        // be locked adds nothing to the sum.
        if (!HeapLock(heaps[i])) continue;
        // A zeroed entry starts the walk at the heap's first element. Only busy blocks are added,
        // so free space and uncommitted ranges do not count.
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

uint32_t GdiObjects() {
    DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // A zero on Windows is taken as it is; only under Wine does it lead to the table scan.
    if (count == 0 && UnderWine()) return WineGdiObjects();
    return count;
}

uint32_t UserObjects() {
    DWORD count = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    if (count != 0 || !UnderWine()) return count;
    // One thread creates every window of these programs.
    uint32_t windows = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

SurfaceCensus TakeCensus(IDirectDraw7* directDraw, IDirect3DDevice7* device) {
    SurfaceCensus census;
    census.surfaces = Surfaces(directDraw);
    census.directDrawReferences = RefCount(directDraw);
    // A census taken with a device and one taken without it differ in this count, so compare only
    // censuses taken the same way.
    census.deviceReferences = device ? RefCount(device) : 0;
    census.gdiObjects = GdiObjects();
    census.userObjects = UserObjects();
    return census;
}

size_t CountSurfaces(IDirectDraw7* directDraw) { return Surfaces(directDraw).size(); }

// Surfaces are matched by address, so the order of the two lists does not matter. If A goes from 1
// to 2 references, B disappears and C is created, the result is three lines. The first pass finds
// changed and vanished surfaces, the second finds new ones.
std::vector<std::string> CensusDifferences(const SurfaceCensus& before, const SurfaceCensus& after) {
    std::vector<std::string> lines;
    for (const SurfaceCensus::Entry& was : before.surfaces) {
        bool found = false;
        for (const SurfaceCensus::Entry& is : after.surfaces) {
            if (is.surface != was.surface) continue;
            found = true;
            if (is.references != was.references)
                lines.push_back("surface " + Pointer(was.surface) + ": " + std::to_string(was.references) + " -> " +
                                std::to_string(is.references) + " references");
        }
        if (!found) lines.push_back("surface " + Pointer(was.surface) + " is gone");
    }
    for (const SurfaceCensus::Entry& is : after.surfaces) {
        bool found = false;
        for (const SurfaceCensus::Entry& was : before.surfaces) found = found || was.surface == is.surface;
        if (!found)
            lines.push_back("new surface " + Pointer(is.surface) + " with " + std::to_string(is.references) +
                            " references");
    }
    auto compare = [&lines](const char* what, uint32_t was, uint32_t is) {
        if (was != is) lines.push_back(std::string(what) + ": " + std::to_string(was) + " -> " + std::to_string(is));
    };
    compare("IDirectDraw7 references", before.directDrawReferences, after.directDrawReferences);
    compare("IDirect3DDevice7 references", before.deviceReferences, after.deviceReferences);
    compare("GDI objects", before.gdiObjects, after.gdiObjects);
    compare("USER objects", before.userObjects, after.userObjects);
    return lines;
}

std::vector<std::string> UnlockableSurfaces(IDirectDraw7* directDraw) {
    std::vector<std::string> lines;
    for (const SurfaceCensus::Entry& entry : Surfaces(directDraw)) {
        DDSURFACEDESC2 desc;
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        // DDLOCK_WAIT waits out a blit still in progress, so that alone is not reported. Unlock
        // follows only a successful lock, which leaves a lock held by someone else untouched.
        HRESULT hr = entry.surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
        if (SUCCEEDED(hr)) {
            entry.surface->Unlock(nullptr);
        } else {
            lines.push_back("surface " + Pointer(entry.surface) + " cannot be locked: " +
                            Hex(static_cast<uint32_t>(hr)));
        }
    }
    return lines;
}

}  // namespace hostsim
