/*
 * Owns the DirectX 7 doubles of one test and keeps the books on their references. Add puts a new
 * object into objects_, where it stays after its last Release until the whole set is destroyed.
 * The New methods then record the count the test will hold, while AddSurface and AddVertexBuffer
 * record none, so what the code under test creates shows up in Leaks for as long as it is held.
 * The constructor builds the default set in dependency order and settles all counts at its end.
 */
#include "testing/dx7_double.h"

#include <algorithm>

#include "core/library_state.h"

namespace vx::testing {

using namespace dx;

// The new object gets this set as its first constructor argument. The raw pointer stays valid
// while objects_ grows, since the vector moves only the owning pointers.
template <class T, class... Args>
T* Dx7Double::Add(Args&&... args) {
    auto object = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T* raw = object.get();
    objects_.push_back(std::move(object));
    return raw;
}

Dx7Double::Dx7Double(const Config& config) : driver(config.driver) {
    directDraw = NewDirectDraw();
    direct3D = NewDirect3D();
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                    DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
    desc.dwWidth = config.width;
    desc.dwHeight = config.height;
    desc.ddpfPixelFormat = config.renderTargetFormat;
    renderTarget = NewSurface(desc);
    depthBuffer = nullptr;
    if (config.depthBuffer) {
        depthBuffer = NewDepthBuffer(config.width, config.height, config.depthFormat);
        // The attachment holds its own reference, so the depth buffer now stands at 2 where
        // NewSurface expected 1. SettleRefs below accepts the 2.
        renderTarget->Attach(*depthBuffer);
    }
    device = NewDevice(*renderTarget);
    SettleRefs();
}

DirectDrawDouble* Dx7Double::NewDirectDraw() {
    auto* dd = Add<DirectDrawDouble>();
    dd->ExpectRefs(1);
    return dd;
}

Direct3DDouble* Dx7Double::NewDirect3D() {
    auto* d3d = Add<Direct3DDouble>();
    d3d->ExpectRefs(1);
    return d3d;
}

DeviceDouble* Dx7Double::NewDevice(SurfaceDouble& target) {
    auto* d = Add<DeviceDouble>(target);
    d->ExpectRefs(1);
    // The device holds a reference to its target, so the target's expected count is taken again as
    // it stands after the device is made.
    target.ExpectRefs(target.refs());
    return d;
}

SurfaceDouble* Dx7Double::NewSurface(const DDSURFACEDESC2& desc, DirectDrawDouble* dd) {
    SurfaceDouble* top = nullptr;
    // Takes the same path as a CreateSurface call, so a bad description is refused by the same
    // rules. The refusal fails the test and gives null.
    HRESULT hr = BuildSurface(dd ? *dd : *directDraw, desc, &top);
    if (hr != DD_OK) {
        DoubleFailure("NewSurface: the description was refused with " + std::to_string(hr));
        return nullptr;
    }
    // Sub-levels are separate objects with counts of their own, and the chain's references to them
    // must not be reported as leaks.
    for (SurfaceDouble* level : Levels(*top)) level->ExpectRefs(level->refs());
    return top;
}

SurfaceDouble* Dx7Double::NewTexture(DWORD width, DWORD height, const DDPIXELFORMAT& format, int levels) {
    DDSURFACEDESC2 desc;
    DWORD caps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | (levels > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (levels > 1 ? DDSD_MIPMAPCOUNT : 0),
                    caps);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = format;
    // A single level leaves out the mip caps, the flag and the count together.
    desc.dwMipMapCount = levels > 1 ? static_cast<DWORD>(levels) : 0;
    return NewSurface(desc);
}

SurfaceDouble* Dx7Double::NewPlainSurface(DWORD width, DWORD height, const DDPIXELFORMAT& format,
                                          DirectDrawDouble* dd) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                    DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = format;
    return NewSurface(desc, dd);
}

SurfaceDouble* Dx7Double::NewDepthBuffer(DWORD width, DWORD height, const DDPIXELFORMAT& format) {
    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                    DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = format;
    return NewSurface(desc);
}

std::vector<SurfaceDouble*> Dx7Double::Levels(SurfaceDouble& top) {
    std::vector<SurfaceDouble*> levels{&top};
    // The sub-level caps: the next level of a cube face, not another face.
    DDSCAPS2 mip{DDSCAPS_MIPMAP, DDSCAPS2_MIPMAPSUBLEVEL, 0, 0};
    // Looks only at what is attached to the current level and adds no reference, so calling this
    // does not disturb the counts it is used to settle.
    for (SurfaceDouble* s = top.FindAttached(mip); s != nullptr; s = s->FindAttached(mip)) levels.push_back(s);
    return levels;
}

void Dx7Double::SettleRefs() {
    for (auto& object : objects_) object->ExpectRefs(object->refs());
}

std::vector<std::string> Dx7Double::Leaks() const {
    std::vector<std::string> leaks;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const ObjectBase& o = *objects_[i];
        // The index is the creation order, which tells apart objects of the same interface.
        std::string name = std::string(InterfaceName(o.iface())) + " #" + std::to_string(i);
        if (o.refs() != o.expectedRefs())
            leaks.push_back(name + " has " + std::to_string(o.refs()) + " references, expected " +
                            std::to_string(o.expectedRefs()));
        // A lock or a DC left out is reported even when the reference count is right.
        if (auto* s = dynamic_cast<const SurfaceDouble*>(&o)) {
            if (s->locked) leaks.push_back(name + " is still locked");
            if (s->dcOut) leaks.push_back(name + " still has its DC out");
        }
        if (auto* vb = dynamic_cast<const VertexBufferDouble*>(&o))
            if (vb->locked) leaks.push_back(name + " is still locked");
    }
    return leaks;
}

std::vector<SurfaceDouble*> Dx7Double::Surfaces(const DirectDrawDouble* dd) const {
    std::vector<SurfaceDouble*> out;
    for (const auto& [surface, owner] : surfaceOwners_)
        if (owner == dd) out.push_back(surface);
    return out;
}

SurfaceDouble* Dx7Double::AddSurface(DirectDrawDouble& dd, const DDSURFACEDESC2& desc) {
    SurfaceDouble* s = Add<SurfaceDouble>(desc);
    s->directDraw = &dd;
    surfaceOwners_.emplace_back(s, &dd);
    return s;
}

VertexBufferDouble* Dx7Double::AddVertexBuffer(const D3DVERTEXBUFFERDESC& desc) {
    return Add<VertexBufferDouble>(desc);
}

}  // namespace vx::testing
