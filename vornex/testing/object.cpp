/*
 * Holds the behaviour that the doubles share: naming interfaces and slots, logging calls,
 * injecting failures and counting references. A method of a double goes through ObjectBase::Enter,
 * which adds the call to the world's log, runs a hook and returns an injected error or 0. AddRef
 * and Release ignore that result and go on to AddRefImpl and ReleaseImpl, where the last release
 * marks the object dead and calls OnLastRelease. The CallLog queries read the log back, in an
 * order that spans the objects of one world. SlotTrap ends the process when a slot without an
 * implementation is called.
 */
#include "testing/object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "testing/dx7_double.h"

namespace vx::testing {

// Returns string literals, so the pointer stays valid for the life of the program. A value outside
// the enumeration gives a question mark.
const char* InterfaceName(Interface iface) {
    switch (iface) {
        case Interface::kDirect3DDevice7: return "IDirect3DDevice7";
        case Interface::kDirectDraw7: return "IDirectDraw7";
        case Interface::kDirect3D7: return "IDirect3D7";
        case Interface::kDirectDrawSurface7: return "IDirectDrawSurface7";
        case Interface::kDirect3DVertexBuffer7: return "IDirect3DVertexBuffer7";
    }
    return "?";
}

// The position in each list is the slot number in that interface's method table, so the order must
// match the table: device slot 5 is BeginScene, for example. SlotTrap indexes by slot, while
// ObjectBase::Fail searches by text. An entry inserted in the wrong place makes the trap misname
// the slots after it. The lists are built on the first call and live until the program ends.
const std::vector<const char*>& MethodNames(Interface iface) {
    static const std::vector<const char*> device = {"QueryInterface",
                                                    "AddRef",
                                                    "Release",
                                                    "GetCaps",
                                                    "EnumTextureFormats",
                                                    "BeginScene",
                                                    "EndScene",
                                                    "GetDirect3D",
                                                    "SetRenderTarget",
                                                    "GetRenderTarget",
                                                    "Clear",
                                                    "SetTransform",
                                                    "GetTransform",
                                                    "SetViewport",
                                                    "MultiplyTransform",
                                                    "GetViewport",
                                                    "SetMaterial",
                                                    "GetMaterial",
                                                    "SetLight",
                                                    "GetLight",
                                                    "SetRenderState",
                                                    "GetRenderState",
                                                    "BeginStateBlock",
                                                    "EndStateBlock",
                                                    "PreLoad",
                                                    "DrawPrimitive",
                                                    "DrawIndexedPrimitive",
                                                    "SetClipStatus",
                                                    "GetClipStatus",
                                                    "DrawPrimitiveStrided",
                                                    "DrawIndexedPrimitiveStrided",
                                                    "DrawPrimitiveVB",
                                                    "DrawIndexedPrimitiveVB",
                                                    "ComputeSphereVisibility",
                                                    "GetTexture",
                                                    "SetTexture",
                                                    "GetTextureStageState",
                                                    "SetTextureStageState",
                                                    "ValidateDevice",
                                                    "ApplyStateBlock",
                                                    "CaptureStateBlock",
                                                    "DeleteStateBlock",
                                                    "CreateStateBlock",
                                                    "Load",
                                                    "LightEnable",
                                                    "GetLightEnable",
                                                    "SetClipPlane",
                                                    "GetClipPlane",
                                                    "GetInfo"};
    // A name can sit at different slots in different interfaces: GetCaps is slot 11 here but slot
    // 3 on the device.
    static const std::vector<const char*> directDraw = {"QueryInterface",
                                                        "AddRef",
                                                        "Release",
                                                        "Compact",
                                                        "CreateClipper",
                                                        "CreatePalette",
                                                        "CreateSurface",
                                                        "DuplicateSurface",
                                                        "EnumDisplayModes",
                                                        "EnumSurfaces",
                                                        "FlipToGDISurface",
                                                        "GetCaps",
                                                        "GetDisplayMode",
                                                        "GetFourCCCodes",
                                                        "GetGDISurface",
                                                        "GetMonitorFrequency",
                                                        "GetScanLine",
                                                        "GetVerticalBlankStatus",
                                                        "Initialize",
                                                        "RestoreDisplayMode",
                                                        "SetCooperativeLevel",
                                                        "SetDisplayMode",
                                                        "WaitForVerticalBlank",
                                                        "GetAvailableVidMem",
                                                        "GetSurfaceFromDC",
                                                        "RestoreAllSurfaces",
                                                        "TestCooperativeLevel",
                                                        "GetDeviceIdentifier",
                                                        "StartModeTest",
                                                        "EvaluateMode"};
    static const std::vector<const char*> direct3D = {"QueryInterface",
                                                      "AddRef",
                                                      "Release",
                                                      "EnumDevices",
                                                      "CreateDevice",
                                                      "CreateVertexBuffer",
                                                      "EnumZBufferFormats",
                                                      "EvictManagedTextures"};
    static const std::vector<const char*> surface = {"QueryInterface",
                                                     "AddRef",
                                                     "Release",
                                                     "AddAttachedSurface",
                                                     "AddOverlayDirtyRect",
                                                     "Blt",
                                                     "BltBatch",
                                                     "BltFast",
                                                     "DeleteAttachedSurface",
                                                     "EnumAttachedSurfaces",
                                                     "EnumOverlayZOrders",
                                                     "Flip",
                                                     "GetAttachedSurface",
                                                     "GetBltStatus",
                                                     "GetCaps",
                                                     "GetClipper",
                                                     "GetColorKey",
                                                     "GetDC",
                                                     "GetFlipStatus",
                                                     "GetOverlayPosition",
                                                     "GetPalette",
                                                     "GetPixelFormat",
                                                     "GetSurfaceDesc",
                                                     "Initialize",
                                                     "IsLost",
                                                     "Lock",
                                                     "ReleaseDC",
                                                     "Restore",
                                                     "SetClipper",
                                                     "SetColorKey",
                                                     "SetOverlayPosition",
                                                     "SetPalette",
                                                     "Unlock",
                                                     "UpdateOverlay",
                                                     "UpdateOverlayDisplay",
                                                     "UpdateOverlayZOrder",
                                                     "GetDDInterface",
                                                     "PageLock",
                                                     "PageUnlock",
                                                     "SetSurfaceDesc",
                                                     "SetPrivateData",
                                                     "GetPrivateData",
                                                     "FreePrivateData",
                                                     "GetUniquenessValue",
                                                     "ChangeUniquenessValue",
                                                     "SetPriority",
                                                     "GetPriority",
                                                     "SetLOD",
                                                     "GetLOD"};
    static const std::vector<const char*> vertexBuffer = {"QueryInterface",
                                                          "AddRef",
                                                          "Release",
                                                          "Lock",
                                                          "Unlock",
                                                          "ProcessVertices",
                                                          "GetVertexBufferDesc",
                                                          "Optimize",
                                                          "ProcessVerticesStrided"};
    switch (iface) {
        case Interface::kDirect3DDevice7: return device;
        case Interface::kDirectDraw7: return directDraw;
        case Interface::kDirect3D7: return direct3D;
        case Interface::kDirectDrawSurface7: return surface;
        case Interface::kDirect3DVertexBuffer7: return vertexBuffer;
    }
    return device;
}

// Must not return. The Trap functions take no parameters, so as stdcall functions they would come
// back with the caller's pushed arguments still on the stack.
void SlotTrap(Interface iface, int slot) {
    const auto& names = MethodNames(iface);
    // A slot outside the list is reported by its number with a question mark for the name, instead
    // of indexing past the vector.
    const char* name = slot >= 0 && slot < static_cast<int>(names.size()) ? names[slot] : "?";
    // Printed before anything else can go wrong: the program ends here.
    std::fprintf(stderr, "\n*** %s slot %d (%s) was called, but the DirectX 7 double does not implement it\n",
                 InterfaceName(iface), slot, name);
    std::fflush(stderr);
    ADD_FAILURE() << InterfaceName(iface) << " slot " << slot << " (" << name
                  << ") is not implemented by the DirectX 7 double";
    // abort need not flush open streams, so without this the failure text could be lost when
    // stdout is a pipe or a file.
    std::fflush(stdout);
    std::abort();
}

// GoogleTest finds this by argument-dependent lookup when it prints a Call. Arguments appear as
// raw words: the float 1.0 shows as 0x3f800000 and the integer -1 as 0xffffffff.
void PrintTo(const Call& call, std::ostream* os) {
    *os << InterfaceName(call.iface) << "::" << call.method << "(";
    for (size_t i = 0; i < call.args.size(); ++i)
        *os << (i ? ", " : "") << "0x" << std::hex << call.args[i] << std::dec;
    *os << ")";
}

// ADD_FAILURE is non-fatal: it marks the test failed and returns. Callers go on after it and still
// have to produce a result, as ReleaseImpl does by returning 0.
void DoubleFailure(const std::string& message) { ADD_FAILURE() << "DirectX 7 double: " << message; }

// Matches the exact method name on whichever interface logged it, unless an object narrows the
// search. The result holds copies, so it stays valid after more calls are logged or the log is
// cleared.
std::vector<Call> CallLog::Named(const std::string& method, const void* object) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.method == method && (object == nullptr || c.object == object)) out.push_back(c);
    return out;
}

// Gives one inner vector per call, in log order. A call without arguments, such as AddRef, gives
// an empty one, so the outer size still equals Count.
std::vector<std::vector<uint32_t>> CallLog::ArgsOf(const std::string& method, const void* object) const {
    std::vector<std::vector<uint32_t>> out;
    for (const Call& c : Named(method, object)) out.push_back(c.args);
    return out;
}

// Calls that ended in an injected failure count too, because Enter logs a call before it looks for
// a fault.
int CallLog::Count(const std::string& method, const void* object) const {
    return static_cast<int>(Named(method, object).size());
}

// With a null object the list interleaves calls on different objects in the order they arrived.
std::vector<std::string> CallLog::Methods(const void* object, bool withRefs) const {
    std::vector<std::string> out;
    for (const Call& c : calls_) {
        if (object != nullptr && c.object != object) continue;
        if (!withRefs && (c.method == "AddRef" || c.method == "Release")) continue;
        out.push_back(c.method);
    }
    return out;
}

// DoubleObject passes an address inside its own face_ member, which is not constructed yet at this
// point, so the pointer may be stored here but not read through. The count starts at 1: the
// creator holds the first reference without calling AddRef.
ObjectBase::ObjectBase(Dx7Double& world, Interface iface, const void* object)
    : world_(world), iface_(iface), object_(object) {}

// Arms a failure that Enter hands out later. With times 2, the next two calls of the method return
// the result and the third runs normally; with 0 nothing is due, and a negative count never runs
// out.
void ObjectBase::Fail(const std::string& method, dx::HRESULT result, int times) {
    const auto& names = MethodNames(iface_);
    bool known = false;
    for (const char* n : names) known = known || method == n;
    if (!known) DoubleFailure(std::string(InterfaceName(iface_)) + " has no method " + method);
    // Replaces an earlier fault for the same method together with its remaining count; faults do
    // not queue up.
    faults_[method] = Fault{result, times};
}

// A method has room for one hook, and a second registration replaces the first. The name must be
// spelled as the method passes it to Enter.
void ObjectBase::OnCall(const std::string& method, std::function<void(const Call&)> hook) {
    hooks_[method] = std::move(hook);
}

// A method calls this first and, when the result is not 0, returns it before changing its own
// state. The order of the steps matters: the call is logged before the hook runs so that the hook
// can see it, and the fault is looked up after the hook, so a hook may arm a failure for the very
// call it is watching.
dx::HRESULT ObjectBase::Enter(const char* method, std::vector<uint32_t> args) {
    // AddRef and Release report their own misuse.
    const bool counting = std::strcmp(method, "AddRef") == 0 || std::strcmp(method, "Release") == 0;
    if (dead_ && !counting)
        DoubleFailure(std::string(InterfaceName(iface_)) + "::" + method +
                      " called on an object whose last reference was already released");
    world_.log.Add(Call{iface_, object_, method, std::move(args)});
    auto hook = hooks_.find(method);
    // The hook gets a reference into the log's vector. Logging another call can invalidate it, so
    // a hook that itself calls a double has to copy what it needs first.
    if (hook != hooks_.end()) hook->second(world_.log.All().back());
    auto fault = faults_.find(method);
    // A used-up fault stays in the map with 0 remaining and counts as absent. The 0 returned here
    // tells the method to go on.
    if (fault == faults_.end() || fault->second.remaining == 0) return 0;
    // Only positive counts go down: 2 becomes 1, then 0, while -1 stays and keeps failing.
    if (fault->second.remaining > 0) --fault->second.remaining;
    return fault->second.result;
}

// Counts without logging, so a double can take a reference of its own, as SurfaceDouble::Attach
// does, without an AddRef showing up in the log. On a dead object it reports the misuse and still
// counts, but the object stays dead.
uint32_t ObjectBase::AddRefImpl() {
    if (dead_) DoubleFailure(std::string(InterfaceName(iface_)) + "::AddRef on a released object");
    return ++refs_;
}

uint32_t ObjectBase::ReleaseImpl() {
    // refs_ is unsigned, so taking one from 0 would wrap to 0xffffffff. Returning early also keeps
    // OnLastRelease from running again for the same object.
    if (refs_ == 0) {
        DoubleFailure(std::string(InterfaceName(iface_)) + "::Release on an object with no reference left");
        return 0;
    }
    if (--refs_ == 0) {
        // Set before OnLastRelease, so a call that reaches this object during its cleanup is
        // already reported as too late.
        dead_ = true;
        OnLastRelease();
    }
    return refs_;
}

}  // namespace vx::testing
