// Wine's real DirectX 7 objects for the contract checks, made by the host
// simulator. Kept to plain pointers: the simulator's side includes the
// platform's DirectX headers, the checks' side only dx7.h, and the two cannot
// share a translation unit.
#pragma once

#include <string>
#include <vector>

namespace vx::testing {

struct RealObjects {
    void* directDraw;
    void* direct3D;
    void* device;
    void* renderTarget;
    void* depthBuffer;
    void* otherDirectDraw;  // a second DirectDraw object, in the normal cooperative level
    void* host;             // the simulator's device set
};

// Throws when the objects cannot be made.
RealObjects MakeRealObjects();
// Releases everything; one line per object that kept references.
std::vector<std::string> ReleaseRealObjects(RealObjects& objects);

}  // namespace vx::testing
