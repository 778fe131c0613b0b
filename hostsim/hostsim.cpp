/*
 * Creates live DirectDraw and Direct3D 7 objects behind a hidden window, wraps surfaces in flat
 * word records, and binds a DLL's exports so that tests can drive it. HostDevice owns the DirectX
 * objects; its pixel format, read once from the render target, governs colour packing, new
 * surfaces and depth-of-display checks. FrameList turns surfaces into records whose addresses
 * HostTexture and HostImage expose. Most HRESULT failures pass through Check and become
 * exceptions, so a reference held only by a local must be released before the throw or by a local
 * destructor. Pointers are stored in uint32_t words, so the code needs a 32-bit process.
 */
#include "hostsim.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace hostsim {

// Always eight digits, zero-padded: 0x1F becomes "0x0000001F". That is ten characters and a
// terminator, which fit the 16-byte buffer.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// FAILED looks only at the sign bit, so success codes other than S_OK, such as S_FALSE, pass
// without an exception.
void Check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw HostError(std::string(what) + " failed: " + Hex(static_cast<uint32_t>(hr)));
}

// Release returns the count after its own decrement, which undoes the AddRef, so the result is the
// count the caller started with. The object must be live and not null.
ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

DWORD PageProtection(const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    // VirtualQuery returns the number of bytes it wrote into info; anything but the full structure
    // counts as failure.
    if (VirtualQuery(address, &info, sizeof info) != sizeof info) throw HostError("VirtualQuery failed");
    return info.Protect;
}

bool IsWritableProtection(DWORD protection) {
    // The low byte holds the basic protection; modifiers such as PAGE_GUARD (0x100) lie above it
    // and are ignored. For example 0x104 is reduced to 0x04, PAGE_READWRITE, and counts as
    // writable.
    switch (protection & 0xFF) {
        case PAGE_READWRITE:
        case PAGE_WRITECOPY:
        case PAGE_EXECUTE_READWRITE:
        case PAGE_EXECUTE_WRITECOPY: return true;
        default: return false;
    }
}

void WriteTableSlot(void** slot, void* value) {
    DWORD old = 0;
    // Protection applies to whole pages, so the neighbouring slots on the page are writable too
    // until the old protection is put back.
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) throw HostError("VirtualProtect of a slot failed");
    *slot = value;
    // VirtualProtect fails when it is given no place for the previous protection, so the restoring
    // call needs this variable even though nobody reads it.
    DWORD ignored = 0;
    VirtualProtect(slot, sizeof(void*), old, &ignored);
}

// ---------------------------------------------------------------- Library

Library::Library(const std::string& path) : path_(path) {
    // A throw on the next line leaves nothing to free: the destructor does not run for a
    // half-built Library, and no module was loaded.
    module_ = LoadLibraryA(path.c_str());
    if (module_ == nullptr) throw HostError("LoadLibrary(" + path + ") failed: error " + std::to_string(GetLastError()));
    // The mapped image's extent, from its own PE header.
    auto base = reinterpret_cast<const uint8_t*>(module_);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // A module handle is the address of the mapped image, and e_lfanew is the byte offset from
    // there to the NT headers.
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    begin_ = reinterpret_cast<uintptr_t>(base);
    // One past the last byte, which is why Contains compares with < here. A base of 0x10000000 and
    // a size of 0x5000 cover addresses up to 0x10004FFF.
    end_ = begin_ + nt->OptionalHeader.SizeOfImage;
}

Library::~Library() {
    // Gives back this object's load of the DLL. Pointers from Bind, Address or Find do not keep
    // the DLL loaded, so they must not be called once it is gone.
    if (module_ != nullptr) FreeLibrary(module_);
}

std::string Library::BesideProgram(const std::string& file) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with a length equal to the buffer size, so that
    // length is treated as failure along with 0.
    if (length == 0 || length >= MAX_PATH) throw HostError("GetModuleFileName failed");
    std::string folder(path, length);
    size_t slash = folder.find_last_of("\\/");
    // The separator stays in the folder, so the file name can be appended directly:
    // "C:\games\demo.exe" and "vornex.dll" give "C:\games\vornex.dll". Without a separator the
    // bare file name is returned.
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    return folder + file;
}

void* Library::Find(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(module_, name));
}

void* Library::Address(const char* decorated) const {
    void* address = Find(decorated);
    if (address == nullptr) throw HostError(path_ + " does not export " + decorated);
    return address;
}

bool Library::Contains(const void* address) const {
    auto at = reinterpret_cast<uintptr_t>(address);
    return at >= begin_ && at < end_;
}

// The included text is expanded inside the initialiser, so it has to be a comma-separated list of
// strings. The extern declaration in the header gives this const object the external linkage other
// files need.
const std::vector<std::string> kVornexExports = {
#include "vornex_export_names.inc"
};

// Bind throws on the first missing name, so a constructed Vornex has every pointer set. It keeps
// no reference to the library, which must therefore outlive all calls through these members.
Vornex::Vornex(const Library& library)
    : SetSystemProperties(library.Bind(HOST_EXPORT(SetSystemProperties))),
      RemoveSystemProperties(library.Bind(HOST_EXPORT(RemoveSystemProperties))),
      MyLastError(library.Bind(HOST_EXPORT(MyLastError))),
      GetIDirectDrawSurface(library.Bind(HOST_EXPORT(GetIDirectDrawSurface))) {}

// ---------------------------------------------------------------- intercepted slots

const std::array<InterceptedSlot, 7> kInterceptedSlots = {{
    {"IDirect3DDevice7::BeginScene", false, 5},
    {"IDirect3DDevice7::EndScene", false, 6},
    {"IDirect3DDevice7::MultiplyTransform", false, 14},
    {"IDirect3DDevice7::SetRenderState", false, 20},
    {"IDirect3DDevice7::DrawIndexedPrimitiveVB", false, 32},
    {"IDirect3DDevice7::SetTextureStageState", false, 37},
    {"IDirectDraw7::CreateSurface", true, 6},
}};

// Results are in the order of kInterceptedSlots, so entry i here belongs to entry i there.
std::vector<void**> InterceptedSlotAddresses(IDirect3DDevice7* device, IDirectDraw7* directDraw) {
    std::vector<void**> slots;
    for (const InterceptedSlot& slot : kInterceptedSlots) {
        const void* object = slot.directDraw ? static_cast<const void*>(directDraw) : static_cast<const void*>(device);
        // The addition counts in pointers: slot 5 lies 20 bytes into a table of 32-bit pointers.
        // The address points into the table, not the object, so objects that share a table give
        // the same addresses.
        slots.push_back(MethodTable(object) + slot.index);
    }
    return slots;
}

// Takes a snapshot: copies made before and after a patch can be compared, since later writes to
// the slots do not change them.
std::vector<void*> SlotValues(const std::vector<void**>& slots) {
    std::vector<void*> values;
    for (void** slot : slots) values.push_back(*slot);
    return values;
}

// ---------------------------------------------------------------- HostDevice

namespace {

const char kWindowClass[] = "hostsim";

HWND CreateHiddenWindow(DWORD width, DWORD height) {
    // A window class can be registered only once per process under one name, while several
    // HostDevices may be created. The flag is set only after success, so a failed registration is
    // tried again next time.
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.lpszClassName = kWindowClass;
        if (RegisterClassA(&wc) == 0) throw HostError("RegisterClass failed");
        registered = true;
    }
    // The style lacks WS_VISIBLE and nothing shows the window later, so it stays hidden. The size
    // is that of the outer frame; drawing goes to the offscreen render target and does not depend
    // on it.
    HWND window = CreateWindowA(kWindowClass, "hostsim", WS_OVERLAPPEDWINDOW, 0, 0, static_cast<int>(width),
                                static_cast<int>(height), nullptr, nullptr, instance, nullptr);
    if (window == nullptr) throw HostError("CreateWindow failed");
    return window;
}

// Shift and width of a channel mask, for converting 8-bit channels.
struct Channel {
    int shift = 0;
    int bits = 0;
};
// Finds the lowest run of set bits: 0xF800 gives shift 11 and 5 bits, 0x07E0 gives shift 5 and 6
// bits.
Channel ChannelOf(DWORD mask) {
    Channel c;
    // With no bit set the first loop below would never find its end; callers recognise the absent
    // channel by bits being 0.
    if (mask == 0) return c;
    while (((mask >> c.shift) & 1) == 0) ++c.shift;
    while (((mask >> (c.shift + c.bits)) & 1) != 0) ++c.bits;
    return c;
}
// Keeps the channel's top bits and moves them under the mask: 0x30 in the 6-bit mask 0x07E0 is
// 0x30 >> 2 = 12, then 12 << 5 = 0x0180.
DWORD Pack(DWORD mask, uint8_t value) {
    Channel c = ChannelOf(mask);
    if (c.bits == 0) return 0;
    return (static_cast<DWORD>(value) >> (8 - (c.bits > 8 ? 8 : c.bits))) << c.shift & mask;
}
uint8_t Unpack(DWORD mask, DWORD pixel) {
    Channel c = ChannelOf(mask);
    if (c.bits == 0) return 0;
    DWORD v = (pixel & mask) >> c.shift;
    // A channel of 8 bits or more gives its top 8 bits; the lower ones are dropped.
    if (c.bits >= 8) return static_cast<uint8_t>(v >> (c.bits - 8));
    // Widen by repeating the top bits, so that full intensity stays 255.
    DWORD wide = v << (8 - c.bits);
    // Each pass copies the bits already in place further down until all 8 are filled. A 5-bit 0x1F
    // starts as 0xF8 and gains 0x07, giving 0xFF; a 5-bit 4 starts as 0x20 and gains 0x01, giving
    // 0x21.
    for (int filled = c.bits; filled < 8; filled += c.bits) wide |= wide >> c.bits;
    return static_cast<uint8_t>(wide);
}

// A pixel of `pf` as 8-bit r, g, b packed 0x00RRGGBB.
uint32_t Rgb888(const DDPIXELFORMAT& pf, DWORD pixel) {
    return uint32_t(Unpack(pf.dwRBitMask, pixel)) << 16 | uint32_t(Unpack(pf.dwGBitMask, pixel)) << 8 |
           Unpack(pf.dwBBitMask, pixel);
}

}  // namespace

DDSURFACEDESC2 SurfaceDesc(DWORD flags, DWORD caps) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    return desc;
}

HostDevice::HostDevice(DeviceOptions chosen) : options(chosen) {
    // C++ does not run the destructor of an object whose constructor throws, so a failure at any
    // step has to clean up here. Release skips null members and so copes with a partly built set.
    try {
        window = CreateHiddenWindow(options.width, options.height);
        Check(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr),
              "DirectDrawCreateEx");
        DWORD level = DDSCL_NORMAL | (options.fpuPreserve ? DDSCL_FPUPRESERVE : 0);
        Check(directDraw->SetCooperativeLevel(window, level), "SetCooperativeLevel");
        Check(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)),
              "QueryInterface(IDirect3D7)");

        // No pixel format is requested, so DirectDraw picks the one of the display mode. That is
        // why it is read back below instead of assumed.
        DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
                                          DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
        desc.dwWidth = options.width;
        desc.dwHeight = options.height;
        Check(directDraw->CreateSurface(&desc, &renderTarget, nullptr), "CreateSurface(render target)");
        // The structure's size must be filled in before DirectDraw will write to it. Color,
        // CreateSurface, Held and SixteenBit all rely on this member.
        pixelFormat.dwSize = sizeof pixelFormat;
        Check(renderTarget->GetPixelFormat(&pixelFormat), "GetPixelFormat(render target)");

        DDSURFACEDESC2 depth = SurfaceDesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                                           DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY);
        depth.dwWidth = options.width;
        depth.dwHeight = options.height;
        depth.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
        depth.ddpfPixelFormat.dwZBufferBitDepth = 16;
        depth.ddpfPixelFormat.dwZBitMask = 0xFFFF;
        Check(directDraw->CreateSurface(&depth, &depthBuffer, nullptr), "CreateSurface(D16 depth buffer)");
        // Done before CreateDevice, because a Direct3D 7 device takes its depth buffer from what
        // is attached to the target. The attachment also adds a reference to the depth buffer,
        // separate from the one kept in depthBuffer.
        Check(renderTarget->AddAttachedSurface(depthBuffer), "AddAttachedSurface(depth buffer)");

        deviceType = IID_IDirect3DTnLHalDevice;
        // Failure here is an expected case and leads to the plain HAL device; only a failure of
        // that second attempt is thrown. deviceType is changed along with it, so it names the type
        // really in use.
        if (FAILED(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, renderTarget, &device))) {
            deviceType = IID_IDirect3DHALDevice;
            Check(direct3D->CreateDevice(IID_IDirect3DHALDevice, renderTarget, &device), "CreateDevice(HAL)");
        }
        D3DVIEWPORT7 viewport{0, 0, options.width, options.height, 0.0f, 1.0f};
        Check(device->SetViewport(&viewport), "SetViewport");
    } catch (...) {
        Release();
        throw;
    }
}

// The list of leaks is dropped here. A test that wants to see it calls Release itself first; this
// second call then finds only null members and does nothing.
HostDevice::~HostDevice() { Release(); }

std::vector<std::string> HostDevice::Release() {
    std::vector<std::string> leaks;
    // The pointer is taken by reference so that the member itself becomes null, which makes
    // repeated calls harmless. A count above 0 after our release means that someone else still
    // holds the object.
    auto release = [&leaks](auto*& object, const char* name) {
        if (object == nullptr) return;
        ULONG left = object->Release();
        object = nullptr;
        if (left != 0) leaks.push_back(std::string(name) + ": " + std::to_string(left) + " references left");
    };
    // The device holds a reference to its render target, so it goes first; otherwise the target's
    // count would be reported as a leak.
    release(device, "IDirect3DDevice7");
    // The render target holds the attached depth buffer; ours is the other
    // reference, so the depth buffer's own count is checked with the target's.
    if (depthBuffer != nullptr) {
        depthBuffer->Release();
        depthBuffer = nullptr;
    }
    release(renderTarget, "render target");
    // Wine counts IDirect3D7's references together with IDirectDraw7's
    // (it is one object), so only the DirectDraw release tells what is left.
    if (direct3D != nullptr) {
        direct3D->Release();
        direct3D = nullptr;
    }
    release(directDraw, "IDirectDraw7");
    // The window goes last because DirectDraw's cooperative level was set on it.
    if (window != nullptr) {
        DestroyWindow(window);
        window = nullptr;
    }
    return leaks;
}

// The channels occupy separate bits, so they can be joined with OR; bits outside the three masks
// stay 0. In a 5-6-5 format (0, 0, 255) gives 0x001F.
DWORD HostDevice::Color(uint8_t r, uint8_t g, uint8_t b) const {
    return Pack(pixelFormat.dwRBitMask, r) | Pack(pixelFormat.dwGBitMask, g) | Pack(pixelFormat.dwBBitMask, b);
}

IDirectDrawSurface7* HostDevice::CreateSurface(DWORD caps, DWORD width, DWORD height, DWORD fill) {
    DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, caps);
    desc.dwWidth = width;
    desc.dwHeight = height;
    // Replaces the whole format that SurfaceDesc prepared, including its dwSize, which the
    // constructor set in pixelFormat.
    desc.ddpfPixelFormat = pixelFormat;
    IDirectDrawSurface7* surface = nullptr;
    Check(directDraw->CreateSurface(&desc, &surface, nullptr), "CreateSurface");
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = fill;
    // A new surface's contents are undefined until written, so the fill gives tests known pixels.
    // A colour fill needs no source surface, and the null rectangle means the whole surface.
    HRESULT hr = surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    if (FAILED(hr)) {
        // The caller never receives the pointer when Check throws, so the reference has to be
        // given up first.
        surface->Release();
        Check(hr, "Blt(COLORFILL)");
    }
    return surface;
}

uint32_t HostDevice::Held(uint32_t rgb) const {
    // The narrowing casts pick one byte each, so bits above the red byte are ignored. In 5-6-5,
    // the blue of 0x203050 is 0x50 >> 3 = 10, which widens to 0x50 | 0x02 = 0x52.
    return Rgb888(pixelFormat, Color(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)));
}

uint32_t HostDevice::ReadPixel(IDirectDrawSurface7* surface, DWORD x, DWORD y) const {
    DDSURFACEDESC2 desc = SurfaceDesc(0, 0);
    Check(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), "Lock");
    // Rows are lPitch bytes apart, which may be more than the width times the pixel size. x and y
    // are not checked and must lie inside the surface.
    const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch;
    DWORD bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    DWORD pixel = 0;
    // Only the pixel's own bytes are copied. On this little-endian platform they land in the low
    // end of the zeroed word, so a 16-bit pixel leaves the upper half 0. It must happen before
    // Unlock, after which the address is no longer valid.
    std::memcpy(&pixel, row + x * bytes, bytes);
    surface->Unlock(nullptr);
    return Rgb888(desc.ddpfPixelFormat, pixel);
}

bool WineRefusesAt16Bpp(HostDevice& host, DDSURFACEDESC2 desc) {
    constexpr HRESULT kInvalidCall = static_cast<HRESULT>(0x8876086Cu);
    // On other displays nothing is created and the case counts as possible.
    if (!host.SixteenBit()) return false;
    IDirectDrawSurface7* made = nullptr;
    HRESULT hr = host.directDraw->CreateSurface(&desc, &made, nullptr);
    if (made) made->Release();
    // Success and every other error code give false, so a test goes on and meets an unexpected
    // failure itself instead of skipping it.
    return hr == kInvalidCall;
}

bool WineRefusesDxtChain(HostDevice& host, DWORD fourCC, DWORD width, DWORD height, DWORD levels, DWORD memory,
                         DWORD faces) {
    if (levels <= 1 && faces == 0) return false;
    DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_TEXTURE | memory);
    desc.dwWidth = width;
    desc.dwHeight = height;
    // The level count is read only when its flag is set, and a mip chain is a complex surface, so
    // flag, caps and count are set together.
    if (levels > 1) {
        desc.dwFlags |= DDSD_MIPMAPCOUNT;
        desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        desc.dwMipMapCount = levels;
    }
    // A cube map is a complex surface even with one level, when the branch above did not run.
    if (faces) desc.ddsCaps.dwCaps |= DDSCAPS_COMPLEX;
    desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    desc.ddpfPixelFormat.dwFourCC = fourCC;
    if (faces) desc.ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP | faces;
    return WineRefusesAt16Bpp(host, desc);
}

void NoteWineLimit(const std::string& what) {
    std::printf("Wine limit on a 16-bit display: %s\n", what.c_str());
    // Pushes the line out at once, so it is not lost in the buffer if the test crashes afterwards.
    std::fflush(stdout);
}

// ---------------------------------------------------------------- host records

uint32_t Word(const FrameRecord& record, uint32_t offset) { return record[offset / 4]; }

FrameList::FrameList() = default;

FrameList::~FrameList() {
    // The record owns whatever surface is at offset 12 now: a command may have
    // replaced the one this list put there.
    for (int i = 0; i < count_; ++i) {
        // The records are still alive here, since the members are destroyed only after this body
        // ends. Empty frames give null and are skipped.
        if (IDirectDrawSurface7* s = surface(i)) s->Release();
    }
}

IDirectDrawSurface7* FrameList::surface(int frame) const {
    const FrameRecord* r = records_[frame].get();
    return r == nullptr ? nullptr : reinterpret_cast<IDirectDrawSurface7*>(Word(*r, FrameOffset::kSurface));
}

int FrameList::AddFrame(IDirectDrawSurface7* surface) {
    if (count_ == kCapacity) throw HostError("frame list is full");
    // The record stays local until the lock has succeeded, so a failure leaves the list and its
    // count as they were.
    auto record = std::make_unique<FrameRecord>();
    record->fill(0);
    FrameRecord& r = *record;
    // Offsets are in bytes and the record is indexed in words, hence the division: 12 becomes word
    // 3, and 56, the pitch, becomes word 14.
    r[FrameOffset::kSurface / 4] = reinterpret_cast<uint32_t>(surface);

    DDSURFACEDESC2 desc = SurfaceDesc(0, 0);
    HRESULT hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (FAILED(hr)) {
        // The reference was handed over to this list, and no record will own it now, so it is
        // released before the throw.
        surface->Release();
        Check(hr, "Lock(frame surface)");
    }
    // The runtime keeps the address it saw during its own lock.
    r[FrameOffset::kPitch / 4] = static_cast<uint32_t>(desc.lPitch);
    r[FrameOffset::kPixels / 4] = reinterpret_cast<uint32_t>(desc.lpSurface);
    surface->Unlock(nullptr);
    r[FrameOffset::kWidth / 4] = desc.dwWidth;
    r[FrameOffset::kHeight / 4] = desc.dwHeight;
    r[FrameOffset::kBitCount / 4] = desc.ddpfPixelFormat.dwRGBBitCount;
    r[FrameOffset::kRedMask / 4] = desc.ddpfPixelFormat.dwRBitMask;
    r[FrameOffset::kGreenMask / 4] = desc.ddpfPixelFormat.dwGBitMask;
    r[FrameOffset::kBlueMask / 4] = desc.ddpfPixelFormat.dwBBitMask;

    int frame = count_++;
    // Taken before the move, which empties the local pointer. The record itself stays where it is
    // on the heap, so the stored address remains valid as long as the list lives.
    words_[frame] = reinterpret_cast<uint32_t>(record.get());
    records_[frame] = std::move(record);
    return frame;
}

// The frame takes a number like any other, but its entry in records_ stays null, which is what
// record and surface then return.
int FrameList::AddEmptyFrame() {
    if (count_ == kCapacity) throw HostError("frame list is full");
    int frame = count_++;
    words_[frame] = 0;
    return frame;
}

HostTexture::HostTexture() {
    // Word 3 is byte 12. The stored addresses point into this same object, so it must stay in
    // place; FrameList cannot be copied, which keeps HostTexture from being copied or moved.
    object_[3] = frames.address();
    // handle() gives the address of this word, so a reader follows handle, texture object, frame
    // list, record and then surface.
    handle_ = reinterpret_cast<uint32_t>(object_.data());
}

// Word 1 is byte 4. Unlike a texture handle, the image handle is the object's own address, one
// step fewer to the frame list.
HostImage::HostImage() { object_[1] = frames.address(); }

// ---------------------------------------------------------------- drawing

void RenderFrame(HostDevice& host, DWORD background, const std::vector<Vertex>& vertices,
                 const std::vector<WORD>& indices) {
    D3DVERTEXBUFFERDESC vbDesc{};
    vbDesc.dwSize = sizeof vbDesc;
    vbDesc.dwCaps = D3DVBCAPS_WRITEONLY;
    // This format must match Vertex in content and order: four floats and a colour, 20 bytes, so
    // four vertices copy 80 bytes below.
    vbDesc.dwFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    vbDesc.dwNumVertices = static_cast<DWORD>(vertices.size());
    IDirect3DVertexBuffer7* vb = nullptr;
    Check(host.direct3D->CreateVertexBuffer(&vbDesc, &vb, 0), "CreateVertexBuffer");
    // Releases the vertex buffer on every way out, including the exceptions thrown by the Checks
    // below.
    struct Releaser {
        IDirect3DVertexBuffer7* vb;
        ~Releaser() { vb->Release(); }
    } releaser{vb};

    void* memory = nullptr;
    Check(vb->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &memory, nullptr), "IDirect3DVertexBuffer7::Lock");
    std::memcpy(memory, vertices.data(), vertices.size() * sizeof(Vertex));
    Check(vb->Unlock(), "IDirect3DVertexBuffer7::Unlock");

    IDirect3DDevice7* d = host.device;
    Check(d->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), "SetRenderState(LIGHTING)");
    // Without culling, triangles show whichever way their vertices wind. None of the states set
    // here is restored afterwards.
    Check(d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), "SetRenderState(CULLMODE)");
    Check(d->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE), "SetRenderState(ZENABLE)");
    // The first stage passes the vertex colour through unchanged, so the result does not depend on
    // a bound texture.
    Check(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), "SetTextureStageState(COLOROP)");
    Check(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), "SetTextureStageState(COLORARG1)");
    Check(d->BeginScene(), "BeginScene");
    HRESULT hr = d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    if (SUCCEEDED(hr)) {
        hr = d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, 0, static_cast<DWORD>(vertices.size()),
                                       const_cast<WORD*>(indices.data()), static_cast<DWORD>(indices.size()), 0);
    }
    // A scene that was begun has to be ended even when Clear or the draw failed, or the next
    // BeginScene would fail. The first error is therefore kept in hr and thrown only afterwards,
    // ahead of any EndScene error.
    HRESULT end = d->EndScene();
    Check(hr, "Clear/DrawIndexedPrimitiveVB");
    Check(end, "EndScene");
}

void ExerciseInterceptedMethods(HostDevice& host) {
    auto expect = [](bool holds, const std::string& what) {
        if (!holds) throw HostError(what);
    };
    // A frame: the square is drawn over a cleared target.
    std::vector<Vertex> square = {
        {32, 32, 0.5f, 1, 0xFF00FF00}, {96, 32, 0.5f, 1, 0xFF00FF00},
        {96, 96, 0.5f, 1, 0xFF00FF00}, {32, 96, 0.5f, 1, 0xFF00FF00},
    };
    RenderFrame(host, 0xFFFF0000, square, {0, 1, 2, 0, 2, 3});
    // (64, 64) is the centre of the square from 32 to 96, and (200, 200) is outside it, so the
    // target must be larger than 200 pixels each way. Pure green and red come back exactly even at
    // 16 bits, because full channels widen to 255 and empty ones to 0.
    expect(host.ReadPixel(host.renderTarget, 64, 64) == 0x00FF00, "the square is not in the frame");
    expect(host.ReadPixel(host.renderTarget, 200, 200) == 0xFF0000, "the frame's background is not the clear colour");

    IDirect3DDevice7* d = host.device;
    const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
        {D3DRENDERSTATE_FOGCOLOR, 0x00123456},
        {D3DRENDERSTATE_ALPHAREF, 0x7F},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_FOGSTART, 0x3F000000},  // 0.5f as its bit pattern
    };
    for (auto [renderState, value] : states) {
        Check(d->SetRenderState(renderState, value), "SetRenderState");
        // Starts at 0, which is none of the expected values, so a getter that reports success
        // without writing anything is noticed.
        DWORD read = 0;
        Check(d->GetRenderState(renderState, &read), "GetRenderState");
        expect(read == value, "render state " + std::to_string(renderState) + " reads " + Hex(read));
    }

    Check(d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1), "SetTextureStageState");
    DWORD index = 0;
    Check(d->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &index), "GetTextureStageState");
    expect(index == 1, "stage 1's TEXCOORDINDEX reads " + Hex(index));

    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    D3DMATRIX scale = identity;
    scale._11 = 2;
    Check(d->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity), "SetTransform");
    Check(d->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &scale), "MultiplyTransform");
    D3DMATRIX world{};
    Check(d->GetTransform(D3DTRANSFORMSTATE_WORLD, &world), "GetTransform");
    // Identity times the scale gives 1 * 2 = 2 in _11 and leaves _22 at 1.
    expect(world._11 == 2.0f && world._22 == 1.0f, "the world matrix is not the product");

    // CreateSurface passes DirectDraw's slot.
    IDirectDrawSurface7* texture = host.CreateSurface(DDSCAPS_TEXTURE, 32, 32, host.Color(0, 0, 255));
    // The pixel and the remaining count are both collected before either is judged, so a wrong
    // pixel does not leave the surface unreleased.
    const uint32_t pixel = host.ReadPixel(texture, 3, 3);
    const ULONG left = texture->Release();
    expect(pixel == 0x0000FF, "the new surface's pixel reads " + Hex(pixel));
    expect(left == 0, "the new surface kept references");
}

void WriteBmp(IDirectDrawSurface7* surface, const std::string& path) {
    DDSURFACEDESC2 desc = SurfaceDesc(0, 0);
    Check(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), "Lock");
    const DWORD w = desc.dwWidth, h = desc.dwHeight;
    const DWORD bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (15 + 3) & ~3
    // gives 16. The padding stays 0 from the vector's initial fill.
    const DWORD rowSize = (w * 3 + 3) & ~3u;
    std::vector<uint8_t> pixels(rowSize * h, 0);
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    for (DWORD y = 0; y < h; ++y) {
        const uint8_t* src = static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch;
        uint8_t* dst = pixels.data() + (h - 1 - y) * rowSize;  // BMP rows run bottom-up
        for (DWORD x = 0; x < w; ++x) {
            DWORD p = 0;
            std::memcpy(&p, src + x * bytes, bytes);
            // A 24-bit BMP stores blue first, then green, then red.
            dst[3 * x + 0] = Unpack(pf.dwBBitMask, p);
            dst[3 * x + 1] = Unpack(pf.dwGBitMask, p);
            dst[3 * x + 2] = Unpack(pf.dwRBitMask, p);
        }
    }
    surface->Unlock(nullptr);

    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = static_cast<LONG>(w);
    // A positive height declares the bottom-up row order used in the copy above.
    info.biHeight = static_cast<LONG>(h);
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(pixels.size());
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    // The two headers take 14 and 40 bytes, so a 256 by 256 image gives 54 + 196608 = 196662.
    file.bfSize = file.bfOffBits + info.biSizeImage;
    // Binary mode keeps the stream from turning bytes of value 10 into line ends, which would
    // shift the pixels.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    // A stream's failure state persists, so this one test covers a failed open as well as errors
    // seen in the three writes.
    if (!out) throw HostError("could not write " + path);
}

}  // namespace hostsim
