// The contract checks on the double's objects.
#include <gtest/gtest.h>

#include "testing/dx7_contract.h"
#include "testing/dx7_double.h"

namespace vx::testing {
namespace {

class DoubleContract : public ::testing::TestWithParam<ContractCheck> {};

TEST_P(DoubleContract, BehavesLikeDirectX) {
    Dx7Double dx;
    GetParam().run({dx.directDraw->iface(), dx.direct3D->iface(), dx.device->iface(), dx.renderTarget->iface(),
                    dx.depthBuffer->iface()});
    for (const std::string& leak : dx.Leaks()) ADD_FAILURE() << "not given back: " << leak;
}

INSTANTIATE_TEST_SUITE_P(Double, DoubleContract, ::testing::ValuesIn(Dx7ContractChecks()),
                         [](const ::testing::TestParamInfo<ContractCheck>& info) { return info.param.name; });

}  // namespace
}  // namespace vx::testing
