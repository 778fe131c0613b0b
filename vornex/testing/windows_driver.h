// The answers of Windows' DirectDraw where they differ from Wine's, as the
// double gives them.
//
// Where Windows answers one way on every version and driver, the double
// simply gives that answer (see surface.cpp and direct_draw.cpp). Where
// Windows versions or drivers answer a call differently, each recorded
// answer is a value of one setting below, and a test of an export that
// reaches the call runs under every value (AllOf<Setting>()).
//
// Every answer here is the one Wine 8.0's own conformance tests record for
// Windows (dlls/ddraw/tests/, named at each setting). The first value of each
// setting is also Wine's answer, so the defaults give the contract checks on
// Wine the same expectation as on the double.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/dx7.h"

namespace vx::testing {

// GetDC on an A4R4G4B4, X4R4G4B4, A8B8G8R8 or X8B8G8R8 surface (ddraw7.c
// test_getdc).
enum class FormatDc {
    kGiven,    // Windows XP; Wine
    kRefused,  // Windows Vista and later: DDERR_CANTCREATEDC
};

// CreateSurface of a DXT texture asked for in video memory (dsurface.c
// CompressedTest). A DXT texture asked for without a memory caps goes to
// system memory when video memory refuses it, as DirectDraw places a surface
// that does not fit in video memory; one asked for in system memory is
// always made.
enum class VidmemDxt {
    kCreated,         // drivers with DXT textures; Wine
    kNoTextureHw,     // DDERR_NOTEXTUREHW
    kInvalidParams,   // DDERR_INVALIDPARAMS
    kNoDirectDrawHw,  // DDERR_NODIRECTDRAWHW (a machine without DirectDraw hardware)
};

// A source-keyed Blt or BltFast of X8R8G8B8 pixels whose X byte is not 0
// (ddraw7.c test_ck_operation).
enum class KeyedX8 {
    kIgnoredAndCopied,   // AMD; Wine: X takes no part in the match and is copied
    kMatchedAndCleared,  // system-memory surfaces: X takes part in the match and lands as 0
    kIgnoredAndCleared,  // Nvidia: no part in the match, lands as 0
    kIgnoredAndSet,      // no part in the match, lands as 0xFF
};

// The pitch GetSurfaceDesc (and EnumSurfaces) reports for a depth buffer
// (d3d.c enum_z_fmt_cb); Lock always reports the buffer's real pitch.
enum class DepthPitch {
    kRowBytes,   // width × bytes per pixel, 4 for a 24-bit depth; Wine
    kZero,       // 0, for every depth format (some drivers)
    kPadded128,  // 128 bytes more (a Radeon X1600 driver on Windows XP)
};

// The linear size the Lock of a video-memory DXT level reports (dsurface.c
// CompressedTest: "seems to have a pitch instead"). DDSD_LINEARSIZE is set
// either way and the level's rows of 4×4 blocks follow one another.
enum class DxtLockSize {
    kLevelBytes,  // the level's bytes (Nvidia); Wine
    kRowPitch,    // the bytes of one row of blocks (the tests name ATI's drivers)
};

struct WindowsDriver {
    FormatDc formatDc = FormatDc::kGiven;
    VidmemDxt vidmemDxt = VidmemDxt::kCreated;
    KeyedX8 keyedX8 = KeyedX8::kIgnoredAndCopied;
    DepthPitch depthPitch = DepthPitch::kRowBytes;
    DxtLockSize dxtLockSize = DxtLockSize::kLevelBytes;
};

// Every value of a setting, for a test run under each.
template <class Setting>
std::vector<Setting> AllOf();
template <>
std::vector<FormatDc> AllOf<FormatDc>();
template <>
std::vector<VidmemDxt> AllOf<VidmemDxt>();
template <>
std::vector<KeyedX8> AllOf<KeyedX8>();
template <>
std::vector<DepthPitch> AllOf<DepthPitch>();
template <>
std::vector<DxtLockSize> AllOf<DxtLockSize>();

// A value's name, usable in a test name ("Refused", "NoTextureHw", ...).
const char* Name(FormatDc value);
const char* Name(VidmemDxt value);
const char* Name(KeyedX8 value);
const char* Name(DepthPitch value);
const char* Name(DxtLockSize value);
// GoogleTest prints a setting's value by its name.
inline void PrintTo(FormatDc value, std::ostream* os) { *os << Name(value); }
inline void PrintTo(VidmemDxt value, std::ostream* os) { *os << Name(value); }
inline void PrintTo(KeyedX8 value, std::ostream* os) { *os << Name(value); }
inline void PrintTo(DepthPitch value, std::ostream* os) { *os << Name(value); }
inline void PrintTo(DxtLockSize value, std::ostream* os) { *os << Name(value); }

// Sets the setting of `driver` that `value` is a value of.
inline void SetIn(WindowsDriver& driver, FormatDc value) { driver.formatDc = value; }
inline void SetIn(WindowsDriver& driver, VidmemDxt value) { driver.vidmemDxt = value; }
inline void SetIn(WindowsDriver& driver, KeyedX8 value) { driver.keyedX8 = value; }
inline void SetIn(WindowsDriver& driver, DepthPitch value) { driver.depthPitch = value; }
inline void SetIn(WindowsDriver& driver, DxtLockSize value) { driver.dxtLockSize = value; }

// The default driver, and one driver per value of a setting other than its
// default (the other settings at their defaults), each with its name.
struct NamedDriver {
    std::string name;
    WindowsDriver driver;
};
std::vector<NamedDriver> DriverVariants();

// CreateSurface's refusal of a video-memory DXT texture under `value`, 0 for
// kCreated.
dx::HRESULT VidmemDxtRefusal(VidmemDxt value);

// Whether GetDC is refused on `format` under `value`.
bool RefusesDc(FormatDc value, const dx::DDPIXELFORMAT& format);

// What a source-keyed blit makes of X8R8G8B8 pixel `pixel` under `value`:
// whether it is in `key`, and the word that lands when it is not.
bool InX8Key(KeyedX8 value, dx::DWORD pixel, const dx::DDCOLORKEY& key);
dx::DWORD LandedX8(KeyedX8 value, dx::DWORD pixel);

// ddraw7.c test_ck_operation's case: four X8R8G8B8 pixels with the source
// key 0x00FF00FF, blitted onto pixels of 0xCCCCCCCC, and the words that
// land under `value`.
struct KeyedX8Case {
    dx::DDCOLORKEY key;
    std::vector<dx::DWORD> source;
    dx::DWORD background;
    std::vector<dx::DWORD> landed;
};
KeyedX8Case KeyedX8Recorded(KeyedX8 value);

// The pitch GetSurfaceDesc reports for a depth buffer whose rows take
// `rowBytes`.
dx::LONG ReportedDepthPitch(DepthPitch value, dx::LONG rowBytes);

// The linear size the Lock of video-memory DXT level `level` reports under
// `value`: its own, or the bytes of one row of its blocks.
dx::DWORD ReportedDxtLockSize(DxtLockSize value, const dx::DDSURFACEDESC2& level);

}  // namespace vx::testing
