// The contract checks on Wine's real DirectX 7 objects, made by the host
// simulator as the host runtime makes its own.
#include <gtest/gtest.h>

#include "testing/dx7_contract.h"
#include "testing/dx7_contract_host.h"

namespace vx::testing {
namespace {

class RealContract : public ::testing::TestWithParam<ContractCheck> {};

TEST_P(RealContract, BehavesLikeTheDouble) {
    RealObjects real = MakeRealObjects();
    GetParam().run({static_cast<dx::IDirectDraw7*>(real.directDraw), static_cast<dx::IDirect3D7*>(real.direct3D),
                    static_cast<dx::IDirect3DDevice7*>(real.device),
                    static_cast<dx::IDirectDrawSurface7*>(real.renderTarget),
                    static_cast<dx::IDirectDrawSurface7*>(real.depthBuffer),
                    static_cast<dx::IDirectDraw7*>(real.otherDirectDraw), true, WindowsDriver{}});
    for (const std::string& leak : ReleaseRealObjects(real)) ADD_FAILURE() << "not given back: " << leak;
}

INSTANTIATE_TEST_SUITE_P(Wine, RealContract, ::testing::ValuesIn(Dx7ContractChecks()),
                         [](const ::testing::TestParamInfo<ContractCheck>& info) { return info.param.name; });

}  // namespace
}  // namespace vx::testing
