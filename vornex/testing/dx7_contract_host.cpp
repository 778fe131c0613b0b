#include "testing/dx7_contract_host.h"

#include "hostsim.h"

namespace vx::testing {

RealObjects MakeRealObjects() {
    auto* host = new hostsim::HostDevice();
    return {host->directDraw, host->direct3D, host->device, host->renderTarget, host->depthBuffer, host};
}

std::vector<std::string> ReleaseRealObjects(RealObjects& objects) {
    auto* host = static_cast<hostsim::HostDevice*>(objects.host);
    std::vector<std::string> leaks = host->Release();
    delete host;
    objects = {};
    return leaks;
}

}  // namespace vx::testing
