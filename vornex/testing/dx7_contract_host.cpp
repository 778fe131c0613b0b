/*
 * Builds a hostsim::HostDevice and a second DirectDraw object, hands them out as untyped pointers,
 * and later takes the same struct back to release both and report what still holds references.
 */
#include "testing/dx7_contract_host.h"

#include "hostsim.h"

namespace vx::testing {

RealObjects MakeRealObjects() {
    auto* host = new hostsim::HostDevice();
    IDirectDraw7* other = nullptr;
    hostsim::Check(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&other), IID_IDirectDraw7, nullptr),
                   "DirectDrawCreateEx (a second object)");
    hostsim::Check(other->SetCooperativeLevel(host->window, DDSCL_NORMAL), "SetCooperativeLevel (a second object)");
    return {host->directDraw, host->direct3D, host->device, host->renderTarget, host->depthBuffer, other, host};
}

std::vector<std::string> ReleaseRealObjects(RealObjects& objects) {
    auto* host = static_cast<hostsim::HostDevice*>(objects.host);
    std::vector<std::string> leaks;
    // Release returns the count that remains, so anything but zero means a reference was taken and
    // not given back.
    if (ULONG left = static_cast<IDirectDraw7*>(objects.otherDirectDraw)->Release())
        leaks.push_back("the second DirectDraw object keeps " + std::to_string(left) + " references");
    for (const std::string& leak : host->Release()) leaks.push_back(leak);
    delete host;
    // Nulls the caller's pointers, which would otherwise outlive their objects.
    objects = {};
    return leaks;
}

}  // namespace vx::testing
