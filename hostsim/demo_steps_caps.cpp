// Demo step of the capability queries: what a game learns about the real
// device before it uses a feature, checked against the device's own GetCaps.
#include <cstring>

#include "demo.h"

namespace {

using namespace hostsim;

// Reads the device's caps once, turns them into the expected yes or no for each query, then asks
// the library the same questions and compares. A mismatch only clears the result: the remaining
// queries still run, so the detail text lists all the answers.
bool CapabilityAnswers(demo::Context& c, std::string& detail) {
    D3DDEVICEDESC7 caps;
    std::memset(&caps, 0, sizeof caps);
    caps.dpcLineCaps.dwSize = caps.dpcTriCaps.dwSize = sizeof(D3DPRIMCAPS);
    Check(c.host->device->GetCaps(&caps), "GetCaps");
    const DWORD tri = caps.dpcTriCaps.dwRasterCaps;

    // The expected values are worked out here, so the caps must be filled in first. The full-set
    // rows compare all eight low bits with 0xFF, so 0x7F counts as no, while antialiasing counts
    // as yes when either of its two bits is set.
    const struct {
        const char* label;
        HOST_EXPORT_TYPE(SupportsBumpMapping) query;
        bool device;  // what the device's own caps say
    } queries[] = {
        {"bump", HOST_EXPORT(SupportsBumpMapping), (caps.dwTextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) != 0},
        {"luminance bump", HOST_EXPORT(SupportsLumiBumpMapping),
         (caps.dwTextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE) != 0},
        {"all stencil ops", HOST_EXPORT(SupportsAllStencilOPs), (caps.dwStencilCaps & 0xFF) == 0xFF},
        {"range fog", HOST_EXPORT(SupportsRangeFog), (tri & D3DPRASTERCAPS_FOGRANGE) != 0},
        {"LOD bias", HOST_EXPORT(SupportsMipMapLODBias), (tri & D3DPRASTERCAPS_MIPMAPLODBIAS) != 0},
        {"cull CCW", HOST_EXPORT(SupportsCullCCW), (caps.dpcTriCaps.dwMiscCaps & D3DPMISCCAPS_CULLCCW) != 0},
        {"antialiasing", HOST_EXPORT(SupportsAntiAliasing),
         (tri & (D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT | D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT)) != 0},
        {"all Z compares", HOST_EXPORT(SupportsAllZCmpCaps), (caps.dpcTriCaps.dwZCmpCaps & 0xFF) == 0xFF},
        {"anisotropy", HOST_EXPORT(SupportsAnisotropy), (tri & D3DPRASTERCAPS_ANISOTROPY) != 0},
    };
    bool agree = true;
    for (const auto& q : queries) {
        int32_t answer = c.library->Bind(q.query)();
        // The answer must be exactly 1 or 0; another nonzero value counts as a disagreement even
        // where the device has the feature.
        agree = agree && answer == (q.device ? 1 : 0);
        detail += std::string(q.label) + " " + std::to_string(answer) + ", ";
    }

    const char* kind = c.library->Bind(HOST_EXPORT(GetDeviceGUID))();
    // Word 18 is checked against the blend stage count in the caps; word 22 is only reported.
    uint32_t record[26] = {};
    int32_t hr = c.library->Bind(HOST_EXPORT(GetDevCaps))(record);
    int32_t stencil = c.library->Bind(HOST_EXPORT(GetStencilBitDepth))();
    agree = agree && kind != nullptr && hr == 0 && record[18] == caps.wMaxTextureBlendStages && stencil == 0;
    // A null name is replaced before the text is built, because a std::string cannot be made from
    // a null pointer.
    detail += std::string("device ") + (kind ? kind : "(unknown)") + ", " + std::to_string(record[18]) +
              " blend stages, device kind word " + std::to_string(record[22]) + ", " + std::to_string(stencil) +
              " stencil bits in the D16 depth buffer";
    return agree;
}

}  // namespace

DEMO_STEP(600, "capability answers from the real device", CapabilityAnswers);
