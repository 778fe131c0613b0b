// The soak run (soak_host.exe, tools/soak.sh): the host runtime's life over
// many level loads. Each cycle attaches vornex to the host's device, renders
// frames in which every family of exports is used, and detaches; the
// process's private bytes, DirectDraw surfaces and GDI and USER objects are
// printed along the way and must stay flat after the first cycles.
//
// A family is one function in a soak_family_*.cpp file, registered with
// SOAK_FAMILY; it binds the exports it uses by decorated name and calls them
// once per frame, throwing HostError (Check, Expect) when a call does not give
// what a game would rely on.
//
// A family whose exports make surfaces is a Level instead, registered with
// SOAK_LEVEL_FAMILY: what a game makes once per level load. It is constructed
// after each attachment (its textures and targets made there), its Frame runs
// every frame, its End before the detachment (the device given back its own
// render target), and it is destroyed then, giving everything back as the
// runtime does: each host record releases the surface it holds, whichever
// command put it there. The surface count after a cycle is the count before it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hostsim.h"

namespace soak {

struct Context {
    const hostsim::Library& library;
    hostsim::HostDevice& host;
    hostsim::HostTexture& texture;  // two frames with surfaces
    hostsim::HostImage& image;      // a frame with a surface, then an empty one
    int cycle;                      // from 1
    int frame;                      // within the cycle, from 0

    // An export typed by its header: c.Bind(HOST_EXPORT(SetRenderState)).
    template <class Function>
    Function Bind(const hostsim::Export<Function>& e) const {
        return library.Bind(e);
    }
};

using Family = void (*)(Context&);

int RegisterFamily(const char* name, Family run);

class Level {
public:
    virtual ~Level() = default;
    virtual void Frame(Context& c) = 0;
    // Before the detachment; the destructor follows.
    virtual void End(Context&) {}
};
using LevelFactory = std::unique_ptr<Level> (*)(Context&);

int RegisterLevelFamily(const char* name, LevelFactory make);

template <class L>
std::unique_ptr<Level> MakeLevel(Context& c) {
    return std::make_unique<L>(c);
}

// Throws HostError naming `what` when `got` is not `expected`.
void Expect(int64_t got, int64_t expected, const char* what);

}  // namespace soak

#define SOAK_FAMILY_JOIN2(a, b) a##b
#define SOAK_FAMILY_JOIN(a, b) SOAK_FAMILY_JOIN2(a, b)
// SOAK_FAMILY("what it uses", function)
#define SOAK_FAMILY(name, function) \
    static const int SOAK_FAMILY_JOIN(soak_family_, __LINE__) = ::soak::RegisterFamily(name, function)
// SOAK_LEVEL_FAMILY("what it uses", LevelClass): LevelClass(Context&) makes the level.
#define SOAK_LEVEL_FAMILY(name, LevelClass)                          \
    static const int SOAK_FAMILY_JOIN(soak_family_, __LINE__) = \
        ::soak::RegisterLevelFamily(name, &::soak::MakeLevel<LevelClass>)
