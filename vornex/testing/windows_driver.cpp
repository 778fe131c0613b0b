/*
 * Holds the tables and rules by which the DirectX 7 double answers as different Windows drivers
 * do. AllOf lists the values of a setting and Name labels them; DriverVariants combines both into
 * a list of named drivers that differ from the default in one setting at a time. The remaining
 * functions are pure: each takes a setting's value and the pixel, format or size in question, and
 * returns the answer for it.
 */
#include "testing/windows_driver.h"

#include "testing/surface.h"

namespace vx::testing {

using namespace dx;

// These lists are kept by hand. An enumerator added to a setting but not here compiles, yet gets
// no run under AllOf and no entry in DriverVariants.
template <>
std::vector<FormatDc> AllOf<FormatDc>() {
    return {FormatDc::kGiven, FormatDc::kRefused};
}
template <>
std::vector<VidmemDxt> AllOf<VidmemDxt>() {
    return {VidmemDxt::kCreated, VidmemDxt::kNoTextureHw, VidmemDxt::kInvalidParams, VidmemDxt::kNoDirectDrawHw};
}
template <>
std::vector<KeyedX8> AllOf<KeyedX8>() {
    return {KeyedX8::kIgnoredAndCopied, KeyedX8::kMatchedAndCleared, KeyedX8::kIgnoredAndCleared,
            KeyedX8::kIgnoredAndSet};
}
template <>
std::vector<DepthPitch> AllOf<DepthPitch>() {
    return {DepthPitch::kRowBytes, DepthPitch::kZero, DepthPitch::kPadded128};
}
template <>
std::vector<DxtLockSize> AllOf<DxtLockSize>() {
    return {DxtLockSize::kLevelBytes, DxtLockSize::kRowPitch};
}

const char* Name(FormatDc value) {
    switch (value) {
        case FormatDc::kGiven: return "DcGiven";
        case FormatDc::kRefused: return "DcRefused";
    }
    // Reached only by a number that is no enumerator. The switch has no default case, so compilers
    // can warn about an enumerator without a name.
    return "?";
}

const char* Name(VidmemDxt value) {
    switch (value) {
        case VidmemDxt::kCreated: return "VidmemDxtCreated";
        case VidmemDxt::kNoTextureHw: return "VidmemDxtNoTextureHw";
        case VidmemDxt::kInvalidParams: return "VidmemDxtInvalidParams";
        case VidmemDxt::kNoDirectDrawHw: return "VidmemDxtNoDirectDrawHw";
    }
    return "?";
}

const char* Name(KeyedX8 value) {
    switch (value) {
        case KeyedX8::kIgnoredAndCopied: return "KeyXIgnoredAndCopied";
        case KeyedX8::kMatchedAndCleared: return "KeyXMatchedAndCleared";
        case KeyedX8::kIgnoredAndCleared: return "KeyXIgnoredAndCleared";
        case KeyedX8::kIgnoredAndSet: return "KeyXIgnoredAndSet";
    }
    return "?";
}

const char* Name(DepthPitch value) {
    switch (value) {
        case DepthPitch::kRowBytes: return "DepthPitchRowBytes";
        case DepthPitch::kZero: return "DepthPitchZero";
        case DepthPitch::kPadded128: return "DepthPitchPadded128";
    }
    return "?";
}

const char* Name(DxtLockSize value) {
    switch (value) {
        case DxtLockSize::kLevelBytes: return "DxtLockLevelBytes";
        case DxtLockSize::kRowPitch: return "DxtLockRowPitch";
    }
    return "?";
}

namespace {

// The member pointer lets one template serve each setting: Setting is deduced from it and picks
// the matching AllOf and Name.
template <class Setting>
void AddVariants(std::vector<NamedDriver>& out, Setting WindowsDriver::*member) {
    const WindowsDriver defaults;
    for (Setting value : AllOf<Setting>()) {
        // The default value is already covered by the "DefaultDriver" entry, so VidmemDxt with its
        // four values adds three drivers.
        if (value == defaults.*member) continue;
        WindowsDriver driver;
        driver.*member = value;
        out.push_back({Name(value), driver});
    }
}

}  // namespace

std::vector<NamedDriver> DriverVariants() {
    std::vector<NamedDriver> out{{"DefaultDriver", WindowsDriver{}}};
    AddVariants(out, &WindowsDriver::formatDc);
    AddVariants(out, &WindowsDriver::vidmemDxt);
    AddVariants(out, &WindowsDriver::keyedX8);
    AddVariants(out, &WindowsDriver::depthPitch);
    AddVariants(out, &WindowsDriver::dxtLockSize);
    return out;
}

HRESULT VidmemDxtRefusal(VidmemDxt value) {
    switch (value) {
        case VidmemDxt::kCreated: return DD_OK;
        // The literal is above the range of a signed 32-bit HRESULT; the cast makes it negative,
        // which is how callers recognise a failure.
        case VidmemDxt::kNoTextureHw: return static_cast<HRESULT>(0x8876014Au);
        case VidmemDxt::kInvalidParams: return DDERR_INVALIDPARAMS;
        case VidmemDxt::kNoDirectDrawHw: return static_cast<HRESULT>(0x88760233u);
    }
    return DD_OK;
}

bool RefusesDc(FormatDc value, const DDPIXELFORMAT& f) {
    if (value != FormatDc::kRefused || !(f.dwFlags & DDPF_RGB)) return false;
    // Only the colour masks are compared: red 0x0F00 fits both A4R4G4B4 and X4R4G4B4, while R5G6B5
    // has 16 bits too but other masks.
    const bool x4r4g4b4 = f.dwRGBBitCount == 16 && f.dwRBitMask == 0x0F00 && f.dwGBitMask == 0x00F0 &&
                          f.dwBBitMask == 0x000F;
    const bool x8b8g8r8 = f.dwRGBBitCount == 32 && f.dwRBitMask == 0x0000FF && f.dwGBitMask == 0x00FF00 &&
                          f.dwBBitMask == 0xFF0000;
    return x4r4g4b4 || x8b8g8r8;  // with or without their alpha channel
}

bool InX8Key(KeyedX8 value, DWORD pixel, const DDCOLORKEY& key) {
    // The masked words are compared as whole numbers, not channel by channel. With both key ends
    // at 0x00FF00FF, pixel 0x77FF00FF is in the key under the 24-bit mask, but above its high end
    // under the full mask.
    const DWORD mask = value == KeyedX8::kMatchedAndCleared ? 0xFFFFFFFF : 0x00FFFFFF;
    return (pixel & mask) >= (key.dwColorSpaceLowValue & mask) && (pixel & mask) <= (key.dwColorSpaceHighValue & mask);
}

DWORD LandedX8(KeyedX8 value, DWORD pixel) {
    switch (value) {
        case KeyedX8::kIgnoredAndCopied: return pixel;
        case KeyedX8::kMatchedAndCleared:
        case KeyedX8::kIgnoredAndCleared: return pixel & 0x00FFFFFF;
        case KeyedX8::kIgnoredAndSet: return pixel | 0xFF000000;
    }
    return pixel;
}

KeyedX8Case KeyedX8Recorded(KeyedX8 value) {
    constexpr DWORD cc = 0xCCCCCCCC;
    // The expected words are written out rather than computed with InX8Key and LandedX8, so a test
    // can hold those two against them.
    KeyedX8Case c{{0x00FF00FF, 0x00FF00FF}, {0x77010203, 0x00010203, 0x77FF00FF, 0x00FF00FF}, cc, {}};
    switch (value) {
        case KeyedX8::kIgnoredAndCopied: c.landed = {0x77010203, 0x00010203, cc, cc}; break;
        // The third pixel, 0x77FF00FF, tells this value apart: its X byte keeps it out of the key,
        // so it lands, with X cleared, where the others leave the background.
        case KeyedX8::kMatchedAndCleared: c.landed = {0x00010203, 0x00010203, 0x00FF00FF, cc}; break;
        case KeyedX8::kIgnoredAndCleared: c.landed = {0x00010203, 0x00010203, cc, cc}; break;
        case KeyedX8::kIgnoredAndSet: c.landed = {0xFF010203, 0xFF010203, cc, cc}; break;
    }
    return c;
}

LONG ReportedDepthPitch(DepthPitch value, LONG rowBytes) {
    switch (value) {
        case DepthPitch::kRowBytes: return rowBytes;
        case DepthPitch::kZero: return 0;
        case DepthPitch::kPadded128: return rowBytes + 128;
    }
    return rowBytes;
}

DWORD ReportedDxtLockSize(DxtLockSize value, const DDSURFACEDESC2& level) {
    // A height of 1 asks for a single row of blocks. A 64×64 DXT1 level has 16 blocks of 8 bytes
    // in a row, so 128 bytes instead of 2048.
    if (value == DxtLockSize::kRowPitch) return LinearSizeFor(level.ddpfPixelFormat, level.dwWidth, 1);
    return level.dwLinearSize;
}

}  // namespace vx::testing
