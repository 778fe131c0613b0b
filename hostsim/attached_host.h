// Test fixture for the Wine tests of vornex's commands: the host simulator's
// real device with vornex.dll loaded beside the test program and attached, as
// the host runtime has it while a game runs. Tear-down detaches and checks
// that every DirectX object was given back completely.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "hostsim.h"

namespace vx_wine {

// The bit pattern of a 32-bit field (a float as DirectX stores it).
template <class T>
uint32_t Bits(const T& field) {
    static_assert(sizeof(T) == 4, "a 32-bit field");
    uint32_t bits;
    std::memcpy(&bits, &field, sizeof bits);
    return bits;
}

class AttachedHost : public ::testing::Test {
protected:
    void SetUp() override {
        library = std::make_unique<hostsim::Library>(hostsim::Library::BesideProgram("vornex.dll"));
        vornex = std::make_unique<hostsim::Vornex>(*library);
        host = std::make_unique<hostsim::HostDevice>(HostOptions());
        ASSERT_EQ(vornex->SetSystemProperties(host->direct3D, host->device, host->directDraw, 1, 1), 0);
    }

    void TearDown() override {
        if (!host) return;
        EXPECT_EQ(vornex->RemoveSystemProperties(), 1);
        for (const std::string& leak : host->Release()) ADD_FAILURE() << leak;
    }

    // The host's device: a 256 × 256 render target unless a test says otherwise.
    virtual hostsim::DeviceOptions HostOptions() const { return {}; }

    // An export typed by its header: Bind(HOST_EXPORT(SetRenderState)).
    template <class Function>
    Function Bind(const hostsim::Export<Function>& e) const {
        return library->Bind(e);
    }

    std::unique_ptr<hostsim::Library> library;
    std::unique_ptr<hostsim::Vornex> vornex;
    std::unique_ptr<hostsim::HostDevice> host;
};

}  // namespace vx_wine
