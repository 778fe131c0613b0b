// The contract checks on the double's objects, each under every driver the
// double can answer as (windows_driver.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/dx7_contract.h"
#include "testing/dx7_double.h"

namespace vx::testing {
namespace {

// Pairs one check with one driver, so that a failure names both.
struct ContractCase {
    ContractCheck check;
    NamedDriver driver;
};

void PrintTo(const ContractCase& c, std::ostream* os) { *os << c.check.name << " under " << c.driver.name; }

std::vector<ContractCase> Cases() {
    std::vector<ContractCase> cases;
    // With 3 drivers and 10 checks this gives 30 tests, grouped by driver.
    for (const NamedDriver& driver : DriverVariants())
        for (const ContractCheck& check : Dx7ContractChecks()) cases.push_back({check, driver});
    return cases;
}

class DoubleContract : public ::testing::TestWithParam<ContractCase> {};

TEST_P(DoubleContract, BehavesLikeDirectX) {
    Dx7Double::Config config;
    config.driver = GetParam().driver.driver;
    Dx7Double dx(config);
    // Made through the set, so the test's one reference to it is expected at the end and Leaks
    // also watches this object.
    DirectDrawDouble* other = dx.NewDirectDraw();
    // The check expects the answers of the same driver that the objects were configured with.
    GetParam().check.run({dx.directDraw->iface(), dx.direct3D->iface(), dx.device->iface(), dx.renderTarget->iface(),
                          dx.depthBuffer->iface(), other->iface(), false, dx.driver});
    for (const std::string& leak : dx.Leaks()) ADD_FAILURE() << "not given back: " << leak;
}

INSTANTIATE_TEST_SUITE_P(Double, DoubleContract, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ContractCase>& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores. The check's name alone would repeat under a second
                             // driver.
                             return std::string(info.param.check.name) + "_" + info.param.driver.name;
                         });

}  // namespace
}  // namespace vx::testing
