/*
 * Places a block of bytes directly against a no-access page, through the Windows or the POSIX
 * memory calls. The constructor maps one read-write region, then revokes access to its first and
 * last page. The destructor releases the whole region at once.
 */
#include "guarded_memory.h"

#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

size_t PageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return size_t(sysconf(_SC_PAGESIZE));
#endif
}

uint8_t* MapReadWrite(size_t size) {
#if defined(_WIN32)
    void* at = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    return static_cast<uint8_t*>(at);
#else
    void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return at == MAP_FAILED ? nullptr : static_cast<uint8_t*>(at);
#endif
}

bool Forbid(uint8_t* page, size_t size) {
#if defined(_WIN32)
    DWORD old;
    return VirtualProtect(page, size, PAGE_NOACCESS, &old) != 0;
#else
    return mprotect(page, size, PROT_NONE) == 0;
#endif
}

void Unmap(uint8_t* at, size_t size) {
#if defined(_WIN32)
    (void)size;
    VirtualFree(at, 0, MEM_RELEASE);
#else
    munmap(at, size);
#endif
}

}  // namespace

// One inaccessible page on each side of whole pages holding the bytes.
GuardedBytes::GuardedBytes(size_t size, Edge edge) : size_(size) {
    const size_t page = PageSize();
    // With 4096-byte pages, 5 bytes round up to 4096 and 0 bytes stay 0.
    const size_t inner = (size + page - 1) / page * page;
    region_size_ = inner + 2 * page;
    region_ = MapReadWrite(region_size_);
    if (!region_) throw std::bad_alloc();
    if (!Forbid(region_, page) || !Forbid(region_ + page + inner, page)) {
        // A throwing constructor never reaches the destructor, so the region is released here.
        Unmap(region_, region_size_);
        throw std::bad_alloc();
    }
    // For End, data_ + size_ is the upper guard page, so an odd size gives an odd address.
    data_ = edge == Edge::Start ? region_ + page : region_ + page + inner - size;
}

GuardedBytes::~GuardedBytes() { Unmap(region_, region_size_); }
