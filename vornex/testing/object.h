// The common ground of the recording DirectX 7 double: the call log, the
// reference count, failure injection and the traps behind every slot the
// double does not implement.
//
// Every double object has a `Face`: the DirectX object struct (whose first
// word points to the object's own method table), the table itself, and a
// pointer back to the C++ object. The library calls the double exactly as it
// calls DirectX, through the table, so patching a slot of a double's table
// works like patching a real one. Each object has its own table, so one test's
// patches cannot reach another test's objects.
//
// Objects are never freed while their Dx7Double lives: an object whose last
// reference was released is only marked dead, and any later call on it fails
// the test with its name instead of reading freed memory.
//
// Not thread-safe, like the library it serves.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/dx7.h"

namespace vx::testing {

class Dx7Double;

enum class Interface { kDirect3DDevice7, kDirectDraw7, kDirect3D7, kDirectDrawSurface7, kDirect3DVertexBuffer7 };

const char* InterfaceName(Interface iface);

// One call that reached a double object: the arguments after `this`, each as
// the 32-bit word the caller pushed (pointers as addresses, floats as their
// bit patterns).
struct Call {
    Interface iface;
    const void* object;  // the DirectX object pointer the call was made on
    std::string method;
    std::vector<uint32_t> args;
};

// "IDirect3DDevice7::SetRenderState(0x7, 0x1)", for GoogleTest's messages.
void PrintTo(const Call& call, std::ostream* os);

// The arguments of a call as 32-bit words.
inline uint32_t Word(uint32_t v) { return v; }
inline uint32_t Word(int32_t v) { return static_cast<uint32_t>(v); }
inline uint32_t Word(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
template <class T>
uint32_t Word(T* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// Every call made on the objects of one Dx7Double, in order.
class CallLog {
public:
    void Add(Call call) { calls_.push_back(std::move(call)); }
    void Clear() { calls_.clear(); }
    const std::vector<Call>& All() const { return calls_; }

    // Calls of `method`, optionally only those on `object` (a DirectX object
    // pointer such as a dx::IDirect3DDevice7*).
    std::vector<Call> Named(const std::string& method, const void* object = nullptr) const;
    std::vector<std::vector<uint32_t>> ArgsOf(const std::string& method, const void* object = nullptr) const;
    int Count(const std::string& method, const void* object = nullptr) const;
    // Method names in call order, optionally only calls on `object`;
    // AddRef and Release are left out unless `withRefs`.
    std::vector<std::string> Methods(const void* object = nullptr, bool withRefs = false) const;

private:
    std::vector<Call> calls_;
};

// The C++ side of every double object.
class ObjectBase {
public:
    ObjectBase(Dx7Double& world, Interface iface, const void* object);
    virtual ~ObjectBase() = default;
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

    Interface iface() const { return iface_; }
    Dx7Double& world() const { return world_; }
    // The DirectX object pointer, as the library holds it.
    const void* object() const { return object_; }
    uint32_t refs() const { return refs_; }
    bool dead() const { return dead_; }

    // The next `times` calls of `method` (any number if times is -1) return
    // `result` and do nothing else; they are still logged.
    void Fail(const std::string& method, dx::HRESULT result, int times = 1);
    void FailAlways(const std::string& method, dx::HRESULT result) { Fail(method, result, -1); }
    // Runs `hook` when `method` is called, after logging and before the
    // method does anything (for looking at the caller's state at that moment).
    void OnCall(const std::string& method, std::function<void(const Call&)> hook);

    // The reference count a leak check expects at the end of a test.
    uint32_t expectedRefs() const { return expectedRefs_; }
    void ExpectRefs(uint32_t refs) { expectedRefs_ = refs; }

    // The part of a method shared by all: fails the test for a call on a dead
    // object, logs the call, runs its hook and returns the injected failure
    // (0 when none is due).
    dx::HRESULT Enter(const char* method, std::vector<uint32_t> args);

    uint32_t AddRefImpl();
    uint32_t ReleaseImpl();

protected:
    // Called when the last reference goes: give back what the object holds.
    virtual void OnLastRelease() {}

private:
    struct Fault {
        dx::HRESULT result;
        int remaining;  // -1: always
    };

    Dx7Double& world_;
    Interface iface_;
    const void* object_;
    uint32_t refs_ = 1;
    uint32_t expectedRefs_ = 0;
    bool dead_ = false;
    std::map<std::string, Fault> faults_;
    std::map<std::string, std::function<void(const Call&)>> hooks_;
};

// Method names in slot order, per interface (slot 0 is QueryInterface).
const std::vector<const char*>& MethodNames(Interface iface);

// Fails the test for a call of a slot the double does not implement, naming
// the interface and slot, and ends the program: a call into an unknown slot
// has no meaningful result to go on with.
[[noreturn]] void SlotTrap(Interface iface, int slot);

template <Interface I, int N>
void VX_STDCALL Trap() {
    SlotTrap(I, N);
}

// Fills every slot of a method table with its trap.
template <Interface I, class Vtbl, int... N>
void FillTraps(Vtbl& table, std::integer_sequence<int, N...>) {
    void(VX_STDCALL * traps[])() = {&Trap<I, N>...};
    static_assert(sizeof traps == sizeof table, "one trap per slot");
    std::memcpy(&table, traps, sizeof table);
}

template <Interface I, class Vtbl>
Vtbl TrapTable() {
    Vtbl table;
    FillTraps<I>(table, std::make_integer_sequence<int, sizeof(Vtbl) / sizeof(void*)>{});
    return table;
}

// Reports a misuse of the double (an unsupported argument, a pointer that is
// not one of the double's objects) as a test failure.
void DoubleFailure(const std::string& message);

// A DirectX object of the double: the object struct, its own method table and
// the way back to the C++ object. Standard layout, so the object pointer the
// library holds is the address of the Face.
template <class Iface, class Vtbl>
struct Face {
    Iface object;
    Vtbl table;
    ObjectBase* owner;
};

// The base of each double class: the object's Face, and the way from the
// DirectX object pointer back to the C++ object. `Owner::OwnTable()` is the
// table every new object starts with.
template <class Owner, class Iface, class VtblType, Interface Kind>
class DoubleObject : public ObjectBase {
public:
    using Vtbl = VtblType;
    static constexpr Interface kInterface = Kind;

    // The C++ object behind a DirectX object pointer of this kind.
    static Owner& Of(Iface* p) {
        auto* face = reinterpret_cast<Face<Iface, Vtbl>*>(p);
        if (face->owner == nullptr || face->owner->object() != p)
            DoubleFailure(std::string("a pointer that is not one of the double's ") + InterfaceName(Kind) + " objects");
        return static_cast<Owner&>(*face->owner);
    }

    Iface* iface() { return &face_.object; }
    // The object's method table, which a test may patch like a real one.
    Vtbl& table() { return face_.table; }

protected:
    explicit DoubleObject(Dx7Double& world) : ObjectBase(world, Kind, &face_.object) {
        face_.object.lpVtbl = &face_.table;
        face_.table = Owner::OwnTable();
        face_.owner = this;
    }

private:
    Face<Iface, Vtbl> face_;
};

// AddRef and Release of every double object: logged, and counted for real.
template <class Owner, class Interface>
dx::ULONG VX_STDCALL AddRefMethod(Interface* self) {
    Owner& o = Owner::Of(self);
    o.Enter("AddRef", {});
    return o.AddRefImpl();
}

template <class Owner, class Interface>
dx::ULONG VX_STDCALL ReleaseMethod(Interface* self) {
    Owner& o = Owner::Of(self);
    o.Enter("Release", {});
    return o.ReleaseImpl();
}

}  // namespace vx::testing
