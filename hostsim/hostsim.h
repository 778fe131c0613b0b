// The host simulator: plays the host runtime for the Wine tests and the demo
// host. It creates real DirectX 7 objects with Wine's ddraw.dll, builds
// texture and image handles in the runtime's record layouts around surfaces
// it creates, and loads vornex.dll the way the runtime does (LoadLibrary, then
// GetProcAddress by decorated name).
//
// Everything here throws HostError when a step fails, so a test or the demo
// stops at the first thing that did not work and says which. Not thread-safe:
// like the runtime, it runs on one thread.
#pragma once

#include <windows.h>
#include <ddraw.h>
#include <d3d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// The one declaration of every export: the headers games include.
#include "pellam.h"
#include "vornex.h"

namespace hostsim {

struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws HostError naming `what` and the HRESULT when `hr` is a failure.
void Check(HRESULT hr, const char* what);

// "0x887600FF": how HRESULTs appear in messages.
std::string Hex(uint32_t value);

// The reference count of a COM object as AddRef/Release report it, without
// changing it.
ULONG RefCount(IUnknown* object);

// The method table an object's first word points to, and one slot of it.
inline void** MethodTable(const void* object) { return *static_cast<void** const*>(object); }
inline void* TableSlot(const void* object, int slot) { return MethodTable(object)[slot]; }

// The protection (PAGE_*) of the page holding `address`.
DWORD PageProtection(const void* address);
bool IsWritableProtection(DWORD protection);

// Writes a method-table slot as another program in the process would: the
// page made writable for the write, its protection given back (Wine keeps its
// tables read-only). Throws HostError when the page cannot be made writable.
void WriteTableSlot(void** slot, void* value);

// `replacement` in a method-table slot while the object lives, then what the
// slot held before: a method of a real object made to answer otherwise for a
// test (all of Wine's objects of a kind share their table).
class ReplacedSlot {
public:
    ReplacedSlot(void** slot, void* replacement) : slot_(slot), original_(*slot) { WriteTableSlot(slot, replacement); }
    ~ReplacedSlot() { WriteTableSlot(slot_, original_); }
    ReplacedSlot(const ReplacedSlot&) = delete;
    ReplacedSlot& operator=(const ReplacedSlot&) = delete;
    void* original() const { return original_; }

private:
    void** slot_;
    void* original_;
};

// IDirectDraw7::CreateSurface (slot 6) as a layer in front of DirectDraw may
// answer: success, and no surface handed out. Put in with a ReplacedSlot.
inline HRESULT __stdcall NoSurfaceButSuccess(IDirectDraw7*, DDSURFACEDESC2*, IDirectDrawSurface7** out, IUnknown*) {
    *out = nullptr;
    return DD_OK;
}
constexpr int kCreateSurfaceSlot = 6;

// ---------------------------------------------------------------- typed exports

// An export of vornex.dll or pellam.dll typed by its declaration in vornex.h
// or pellam.h: HOST_EXPORT(SetRenderState) names SetRenderState with the
// type of its declaration, and Library::Bind binds it by the decorated name
// that type gives (_SetRenderState@8, 8 the bytes of its arguments on the
// stack). No binder declares an export's type itself, so a changed
// declaration fails to compile at every call that no longer fits it.
template <class Function>
struct Export;

template <class Result, class... Arguments>
struct Export<Result(__stdcall*)(Arguments...)> {
    using Pointer = Result(__stdcall*)(Arguments...);
    // Every argument rounded up to a 32-bit stack slot, as stdcall passes it.
    static constexpr unsigned kArgumentBytes = (0u + ... + unsigned((sizeof(Arguments) + 3) / 4 * 4));

    const char* name;  // undecorated, as the header declares it

    std::string Decorated() const { return "_" + std::string(name) + "@" + std::to_string(kArgumentBytes); }
    friend std::ostream& operator<<(std::ostream& out, const Export& e) { return out << e.Decorated(); }
};

template <class Argument>
using ArgumentWord = uint32_t;
// A result as it comes back: an integer or a pointer in eax, read as the
// word it is; a float on the x87 stack and no result stay as they are.
template <class Result>
using ResultWord = std::conditional_t<std::is_void_v<Result> || std::is_floating_point_v<Result>, Result, uint32_t>;

// The same export with every argument passed, and an integer or pointer
// result read, as the 32-bit word it travels as: for a test that needs a
// float's exact bit pattern on the stack (a float argument may pass through
// the x87 stack, which quiets a signalling NaN), and for a table whose rows
// hold exports that differ only in such types (int32_t or uint32_t). Its
// number of arguments still comes from the declaration.
template <class Result, class... Arguments>
Export<ResultWord<Result>(__stdcall*)(ArgumentWord<Arguments>...)> AsWords(
    const Export<Result(__stdcall*)(Arguments...)>& e) {
    static_assert(((sizeof(Arguments) == 4) && ...), "every argument one 32-bit word");
    static_assert(sizeof(std::conditional_t<std::is_void_v<Result>, uint32_t, Result>) == 4, "a 32-bit result");
    return {e.name};
}

// ---------------------------------------------------------------- the DLL

// A DLL loaded as the host runtime loads it. Exports are bound by decorated
// name only; a missing name throws rather than handing out a null pointer.
class Library {
public:
    // Loads `path`; throws when LoadLibrary fails.
    explicit Library(const std::string& path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // `file` in the folder of the running program, where a game keeps its DLLs.
    static std::string BesideProgram(const std::string& file);

    // The entry point named `decorated` (for example "_SetRenderState@8").
    void* Address(const char* decorated) const;
    // An export typed by its header: Bind(HOST_EXPORT(SetRenderState)).
    template <class Function>
    Function Bind(const Export<Function>& e) const {
        return reinterpret_cast<Function>(Address(e.Decorated().c_str()));
    }
    // Null when the name is not exported (for checks that a name is absent).
    void* Find(const char* name) const;

    // Whether `address` lies in the DLL's mapped image.
    bool Contains(const void* address) const;

    HMODULE module() const { return module_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    HMODULE module_ = nullptr;
    uintptr_t begin_ = 0;
    uintptr_t end_ = 0;
};

// vornex's exports, bound by decorated name. Later commands are added here as
// one member and one line in the constructor.
struct Vornex {
    explicit Vornex(const Library& library);

    decltype(&::SetSystemProperties) SetSystemProperties;
    decltype(&::RemoveSystemProperties) RemoveSystemProperties;
    decltype(&::MyLastError) MyLastError;
    decltype(&::GetIDirectDrawSurface) GetIDirectDrawSurface;
};

// Every decorated name in vornex/exports.txt, for checks that bind all of them.
extern const std::vector<std::string> kVornexExports;

// ---------------------------------------------------------------- intercepted slots

// The seven method-table slots vornex patches, in its order: six of the
// device's table, one of DirectDraw's.
struct InterceptedSlot {
    const char* method;
    bool directDraw;  // false: IDirect3DDevice7's table
    int index;        // slot number, QueryInterface = 0
};
extern const std::array<InterceptedSlot, 7> kInterceptedSlots;

// The addresses of the seven slots in the tables these objects have now.
std::vector<void**> InterceptedSlotAddresses(IDirect3DDevice7* device, IDirectDraw7* directDraw);
// What the seven slots hold now.
std::vector<void*> SlotValues(const std::vector<void**>& slots);

// ---------------------------------------------------------------- DirectX objects

// A DDSURFACEDESC2 as DirectDraw wants it: zero, with its size, the pixel
// format's size, and the given flags and caps.
DDSURFACEDESC2 SurfaceDesc(DWORD flags, DWORD caps);

struct DeviceOptions {
    DWORD width = 256;
    DWORD height = 256;
    // DDSCL_FPUPRESERVE on the cooperative level: Wine then gives the device
    // its other method table.
    bool fpuPreserve = false;
};

// The runtime's set of objects: a hidden window, a DirectDraw object in
// DDSCL_NORMAL mode, its IDirect3D7, an offscreen video-memory 3D render
// target with a D16 depth buffer attached, and one device (TnL HAL, else
// HAL). Each HostDevice has its own DirectDraw object, since Wine allows one
// device per DirectDraw object.
class HostDevice {
public:
    explicit HostDevice(DeviceOptions options = {});
    ~HostDevice();
    HostDevice(const HostDevice&) = delete;
    HostDevice& operator=(const HostDevice&) = delete;

    // Releases everything in dependency order (device, depth buffer, render
    // target, Direct3D, DirectDraw, window) and returns one line per object
    // whose last Release left references behind: empty when nothing leaked.
    std::vector<std::string> Release();

    IDirectDraw7* directDraw = nullptr;
    IDirect3D7* direct3D = nullptr;
    IDirectDrawSurface7* renderTarget = nullptr;
    IDirectDrawSurface7* depthBuffer = nullptr;
    IDirect3DDevice7* device = nullptr;
    HWND window = nullptr;
    GUID deviceType{};  // the GUID the device was created with
    DeviceOptions options;

    // A surface of the given caps and size in the render target's pixel
    // format, filled with `fill` (a colour in that format). The caller owns
    // the reference.
    IDirectDrawSurface7* CreateSurface(DWORD caps, DWORD width, DWORD height, DWORD fill);
    // A colour in the render target's pixel format from 8-bit channels.
    DWORD Color(uint8_t r, uint8_t g, uint8_t b) const;
    // A surface's pixel at (x, y) as 8-bit r, g, b packed 0x00RRGGBB.
    uint32_t ReadPixel(IDirectDrawSurface7* surface, DWORD x, DWORD y) const;
    // The colour 0x00RRGGBB as ReadPixel gives it back from a pixel of the
    // render target's format: each channel cut to the format's bits and
    // widened again (itself on a 32-bit display, 0x213052 for 0x203050 on a
    // 16-bit one).
    uint32_t Held(uint32_t rgb) const;
    // Whether the display (and so the render target) has 16 bits a pixel.
    bool SixteenBit() const { return pixelFormat.dwRGBBitCount == 16; }

    DDPIXELFORMAT pixelFormat{};
};

// What Wine cannot create on a 16-bit display, though Windows can: true when
// the display has 16 bits a pixel and CreateSurface of `desc` is refused
// with D3DERR_INVALIDCALL, exactly as Wine 8 refuses a DXT texture with a
// mip chain and a 3D cube map there (a surface made is given back at once).
// A test skips such a case only then, and says so (NoteWineLimit for a case
// of a table, GTEST_SKIP's message for a whole test).
bool WineRefusesAt16Bpp(HostDevice& host, DDSURFACEDESC2 desc);
// The same for a DXT texture of `fourCC` with a chain of `levels` levels
// (`memory` its memory caps, `faces` the cube-map face bits or 0): false for
// a single-level 2D texture, which Wine makes at 16 bits too.
bool WineRefusesDxtChain(HostDevice& host, DWORD fourCC, DWORD width, DWORD height, DWORD levels, DWORD memory = 0,
                         DWORD faces = 0);
// Prints "Wine limit on a 16-bit display: <what>" for the test's log.
void NoteWineLimit(const std::string& what);

// ---------------------------------------------------------------- host records

// A frame record as the runtime keeps it (64 words); the words vornex reads
// are at the byte offsets named in FrameOffset. The offsets are stated here on
// the runtime's side, not taken from vornex/core/host.h, so that the tests
// hold vornex's reading of the layout against an independent one.
using FrameRecord = std::array<uint32_t, 64>;

// The runtime's frame-record layout, written down here from the runtime's
// side on purpose rather than taken from vornex/core/host.h: a wrong offset
// in the library then shows up in the Wine tests instead of being shared.
namespace FrameOffset {
constexpr uint32_t kSurface = 12;
constexpr uint32_t kSecondSurface = 16;
constexpr uint32_t kPitch = 56;
constexpr uint32_t kPixels = 72;
constexpr uint32_t kWidth = 92;
constexpr uint32_t kHeight = 96;
constexpr uint32_t kBitCount = 100;
constexpr uint32_t kRedMask = 112;
constexpr uint32_t kGreenMask = 116;
constexpr uint32_t kBlueMask = 120;
}  // namespace FrameOffset

uint32_t Word(const FrameRecord& record, uint32_t offset);

// The frames of a texture or image. Each frame record owns one reference to
// the surface at offset 12; the frame list holds the records' addresses, 0
// for a frame without a record.
class FrameList {
public:
    static constexpr int kCapacity = 16;

    FrameList();
    ~FrameList();
    FrameList(const FrameList&) = delete;
    FrameList& operator=(const FrameList&) = delete;

    // Adds a frame around `surface`, taking over the caller's reference, with
    // pitch, pixel address, size, bit count and masks as the runtime fills
    // them from a lock of the surface. Returns the frame number.
    int AddFrame(IDirectDrawSurface7* surface);
    // Adds a frame entry that is 0 (no record).
    int AddEmptyFrame();

    int count() const { return count_; }
    FrameRecord* record(int frame) { return records_[frame].get(); }
    uint32_t address() const { return reinterpret_cast<uint32_t>(words_.data()); }
    // The surface now at offset 12 of a frame's record (null for an empty frame).
    IDirectDrawSurface7* surface(int frame) const;

private:
    std::array<uint32_t, kCapacity> words_{};
    std::array<std::unique_ptr<FrameRecord>, kCapacity> records_;
    int count_ = 0;
};

// A texture handle: its word 0 holds the texture object, whose word at byte 12
// holds the frame list.
class HostTexture {
public:
    HostTexture();
    uint32_t handle() const { return reinterpret_cast<uint32_t>(&handle_); }
    FrameList frames;

private:
    std::array<uint32_t, 8> object_{};
    uint32_t handle_ = 0;
};

// An image handle: its word at byte 4 holds the frame list.
class HostImage {
public:
    HostImage();
    uint32_t handle() const { return reinterpret_cast<uint32_t>(object_.data()); }
    FrameList frames;

private:
    std::array<uint32_t, 4> object_{};
};

// ---------------------------------------------------------------- drawing

// A pre-transformed vertex (D3DFVF_XYZRHW | D3DFVF_DIFFUSE): screen x and y,
// depth 0 (near) to 1 (far), 1/w, colour 0xAARRGGBB.
struct Vertex {
    float x, y, z, rhw;
    DWORD color;
};

// The frame a game renders: BeginScene, Clear of target and depth buffer to
// `background`, the indexed triangle list drawn with DrawIndexedPrimitiveVB
// from a real vertex buffer, EndScene. All through the device's method table,
// so through vornex's interceptors while it is attached. Throws on the first
// failed call.
void RenderFrame(HostDevice& host, DWORD background, const std::vector<Vertex>& vertices,
                 const std::vector<WORD>& indices);

// Calls the methods vornex intercepts through the objects' method tables, as
// the runtime does, and reads back what each did: a frame drawn (BeginScene,
// DrawIndexedPrimitiveVB, EndScene), render states, a texture-stage state, a
// transform multiplied, a surface created. Throws HostError naming the first
// that did not do its work.
void ExerciseInterceptedMethods(HostDevice& host);

// Writes a surface's pixels as a 24-bit BMP file.
void WriteBmp(IDirectDrawSurface7* surface, const std::string& path);

}  // namespace hostsim

// The export `name` of vornex.h or pellam.h, typed by its declaration
// (hostsim::Export); HOST_EXPORT_TYPE(name) is its type, for a table whose
// rows hold exports declared alike.
#define HOST_EXPORT(name) (::hostsim::Export<decltype(&::name)>{#name})
#define HOST_EXPORT_TYPE(name) ::hostsim::Export<decltype(&::name)>
// The same in words (hostsim::AsWords), and the type of that.
#define HOST_WORDS(name) (::hostsim::AsWords(HOST_EXPORT(name)))
#define HOST_WORDS_TYPE(name) decltype(HOST_WORDS(name))
