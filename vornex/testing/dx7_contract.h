// What the DirectX 7 double promises to do like DirectX: checks written once
// against the dx7.h declarations and run on two sets of objects, the double's
// (dx7_double_contract_test.cpp, both builds) and Wine's real ones made by the
// host simulator (dx7_contract_wine_test.cpp). A check that passes on one and
// fails on the other shows where the double has drifted from the platform.
//
// Each check starts from the objects the host runtime hands over, leaves them
// as it found them and gives back every reference it takes.
//
// The double answers as Windows does. Where Windows and Wine answer
// otherwise, a check's row names both answers and the test of Wine's own
// (Wine 8.0, dlls/ddraw/tests/) that records Windows' answer: the double is
// held to Windows' answer and Wine to its own, so a row that only Wine
// answers otherwise is no failure on Wine. Where Windows drivers differ, the
// double runs each check under every answer (windows_driver.h) and Wine
// gives the answer of the default driver.
#pragma once

#include <iosfwd>
#include <vector>

#include "core/dx7.h"
#include "testing/windows_driver.h"

namespace vx::testing {

struct Dx7Objects {
    dx::IDirectDraw7* directDraw;
    dx::IDirect3D7* direct3D;
    dx::IDirect3DDevice7* device;
    dx::IDirectDrawSurface7* renderTarget;  // the device's, with depthBuffer attached
    dx::IDirectDrawSurface7* depthBuffer;
    dx::IDirectDraw7* otherDirectDraw;  // a second DirectDraw object, without a device
    bool wine;                          // Wine's real objects, not the double's
    WindowsDriver driver;               // the driver whose answers are expected
};

struct ContractCheck {
    const char* name;
    void (*run)(const Dx7Objects& objects);
};

const std::vector<ContractCheck>& Dx7ContractChecks();

// The check's name, for GoogleTest's messages.
void PrintTo(const ContractCheck& check, std::ostream* os);

}  // namespace vx::testing
