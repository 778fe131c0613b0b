// Readers of the host runtime's camera, texture, buffer, entity and brush
// records. A handle is the address of the record (for a brush, of a word that
// holds the record's address); the offsets are the runtime's layout, and only
// the fields listed here are assumed.
#include <cmath>

#include "pellam.h"
#include "raw.h"
#include "x87.h"

using pellam::Load;
using pellam::Store;
using pellam::ToSingle;

namespace {

namespace camera {
constexpr uint32_t kZoom = 0x240;            // float
constexpr uint32_t kViewportX = 0x244;       // int, pixels
constexpr uint32_t kViewportY = 0x248;
constexpr uint32_t kViewportWidth = 0x24C;
constexpr uint32_t kViewportHeight = 0x250;
constexpr uint32_t kClsRed = 0x254;          // floats, 0.0 to 1.0
constexpr uint32_t kClsGreen = 0x258;
constexpr uint32_t kClsBlue = 0x25C;
constexpr uint32_t kClsBuffer = 0x260;       // int, the runtime's own code
constexpr uint32_t kProjMode = 0x264;
constexpr uint32_t kFogRed = 0x268;          // floats, 0.0 to 1.0
constexpr uint32_t kFogGreen = 0x26C;
constexpr uint32_t kFogBlue = 0x270;
constexpr uint32_t kFogRangeStart = 0x274;   // floats
constexpr uint32_t kFogRangeEnd = 0x278;
constexpr uint32_t kFogMode = 0x27C;         // int
constexpr uint32_t kRangeStart = 0x280;      // floats
constexpr uint32_t kRangeEnd = 0x284;
constexpr uint32_t kExtentH = 0x288;         // floats: view width and height at distance 1
constexpr uint32_t kExtentV = 0x28C;
constexpr uint32_t kZoomFlag = 0x35C;        // byte the runtime watches for a new zoom
}  // namespace camera

namespace texture {
constexpr uint32_t kBlend = 0x30;
}

namespace buffer {
constexpr uint32_t kPitch = 0x38;    // bytes from one row to the next
constexpr uint32_t kLocked = 0x3C;   // non-zero while locked
constexpr uint32_t kPixels = 0x48;   // address of the locked pixels
constexpr uint32_t kWidth = 0x5C;
constexpr uint32_t kHeight = 0x60;
constexpr uint32_t kDepth = 0x64;    // bits per pixel
constexpr uint32_t kFormat = 0x68;   // bytes per pixel
}  // namespace buffer

namespace entity {
constexpr uint32_t kFlags = 0x18;    // bit 0 set while shown
constexpr uint32_t kShown = 1;
constexpr uint32_t kScaleX = 0x4C;   // floats
constexpr uint32_t kScaleY = 0x50;
constexpr uint32_t kScaleZ = 0x54;
constexpr uint32_t kOrder = 0xE4;    // int
constexpr uint32_t kRadiusX = 0xE8;  // floats
constexpr uint32_t kRadiusY = 0xEC;
constexpr uint32_t kBoxNear = 0x108; // floats x, y, z
constexpr uint32_t kBoxFar = 0x114;  // x, y, z
}  // namespace entity

namespace brush {
constexpr uint32_t kBlend = 0x04;
constexpr uint32_t kHighTexLayer = 0x08;
constexpr uint32_t kRed = 0x10;      // floats, 0.0 to 1.0
constexpr uint32_t kGreen = 0x14;
constexpr uint32_t kBlue = 0x18;
constexpr uint32_t kShininess = 0x1C;
constexpr uint32_t kAlpha = 0x20;
constexpr uint32_t kFX = 0x28;       // int
}  // namespace brush

// Zoom and angle use two different degree factors, and callers see the
// difference: a field of view set with SetCamFOV reads back from GetCamFOV
// slightly larger (90 gives about 90.00012).
constexpr double kZoomDegreesPerRadian = 57.295779;
constexpr double kExtentDegreesPerRadian = 57.2957;

// 255 times the component, truncated toward zero, unclamped (1.2 gives 306).
// Done on the bits so that no x87 precision setting can round the product: the
// 24-bit significand times 255 fits in 32 bits, and the product is that integer
// scaled by a power of two.
int32_t ColourByte(float component) {
    uint32_t bits;
    std::memcpy(&bits, &component, sizeof bits);
    const int exponent = int((bits >> 23) & 0xFF);
    // NaN, infinities and products beyond 32 bits: what the processor's
    // truncating conversion gives for them.
    constexpr int32_t kIndefinite = INT32_MIN;
    if (exponent == 0xFF) return kIndefinite;
    // Below 2^-8 (zero and denormals included) 255 times the value is under 1.
    if (exponent < 127 - 8) return 0;
    const uint64_t product = uint64_t((bits & 0x7FFFFF) | 0x800000) * 255u;
    const int shift = exponent - 150;  // value = product * 2^shift
    if (shift > 8) return kIndefinite;
    const uint64_t magnitude = shift >= 0 ? product << shift : product >> -shift;
    if (magnitude > uint64_t(INT32_MAX)) return kIndefinite;
    return (bits >> 31) ? -int32_t(magnitude) : int32_t(magnitude);
}

int32_t ColourByteAt(uint32_t address) { return ColourByte(Load<float>(address)); }

// Twice the half-angle whose tangent is half the view extent, in degrees.
float ExtentDegrees(uint32_t camera, uint32_t offset) {
    pellam::WidePrecision wide;
    const double extent = Load<float>(camera + offset);
    return ToSingle((2.0 * std::atan(extent / 2.0)) * kExtentDegreesPerRadian);
}

int32_t LockedField(uint32_t buffer, uint32_t offset) {
    return Load<int32_t>(buffer + buffer::kLocked) != 0 ? Load<int32_t>(buffer + offset) : 0;
}

float BoxSize(uint32_t entity, uint32_t axis) {
    return ToSingle(Load<float>(entity + entity::kBoxFar + axis) - Load<float>(entity + entity::kBoxNear + axis));
}

uint32_t BrushRecord(uint32_t brush) { return Load<uint32_t>(brush); }

}  // namespace

extern "C" {

// Camera.
float PELLAM_CALL GetCamZoom(uint32_t camera) { return Load<float>(camera + camera::kZoom); }
int32_t PELLAM_CALL GetCamViewportX(uint32_t camera) { return Load<int32_t>(camera + camera::kViewportX); }
int32_t PELLAM_CALL GetCamViewportY(uint32_t camera) { return Load<int32_t>(camera + camera::kViewportY); }
int32_t PELLAM_CALL GetCamViewportW(uint32_t camera) { return Load<int32_t>(camera + camera::kViewportWidth); }
int32_t PELLAM_CALL GetCamViewortH(uint32_t camera) { return Load<int32_t>(camera + camera::kViewportHeight); }
int32_t PELLAM_CALL GetCamClsRed(uint32_t camera) { return ColourByteAt(camera + camera::kClsRed); }
int32_t PELLAM_CALL GetCamClsGreen(uint32_t camera) { return ColourByteAt(camera + camera::kClsGreen); }
int32_t PELLAM_CALL GetCamClsBlue(uint32_t camera) { return ColourByteAt(camera + camera::kClsBlue); }
int32_t PELLAM_CALL GetCamClsBuffer(uint32_t camera) { return Load<int32_t>(camera + camera::kClsBuffer); }
int32_t PELLAM_CALL GetCamProjMode(uint32_t camera) { return Load<int32_t>(camera + camera::kProjMode); }
int32_t PELLAM_CALL GetFogClsRed(uint32_t camera) { return ColourByteAt(camera + camera::kFogRed); }
int32_t PELLAM_CALL GetFogClsGreen(uint32_t camera) { return ColourByteAt(camera + camera::kFogGreen); }
int32_t PELLAM_CALL GetFogClsBlue(uint32_t camera) { return ColourByteAt(camera + camera::kFogBlue); }
float PELLAM_CALL GetFogRangeStart(uint32_t camera) { return Load<float>(camera + camera::kFogRangeStart); }
float PELLAM_CALL GetFogRangeEnd(uint32_t camera) { return Load<float>(camera + camera::kFogRangeEnd); }
int32_t PELLAM_CALL GetCamFogMode(uint32_t camera) { return Load<int32_t>(camera + camera::kFogMode); }
float PELLAM_CALL GetCamRangeStart(uint32_t camera) { return Load<float>(camera + camera::kRangeStart); }
float PELLAM_CALL GetCamRangeEnd(uint32_t camera) { return Load<float>(camera + camera::kRangeEnd); }

float PELLAM_CALL GetCamFOV(uint32_t camera) {
    pellam::WidePrecision wide;
    const float zoom = Load<float>(camera + camera::kZoom);
    if (zoom == 0.0f || std::isnan(zoom)) return 0.0f;
    return ToSingle(2.0 * (std::atan(1.0 / zoom) * kZoomDegreesPerRadian));
}

float PELLAM_CALL GetCamFOVH(uint32_t camera) { return ExtentDegrees(camera, camera::kExtentH); }
float PELLAM_CALL GetCamFOVV(uint32_t camera) { return ExtentDegrees(camera, camera::kExtentV); }

void PELLAM_CALL SetCamFOV(uint32_t camera, float degrees) {
    // An empty viewport has no view to fit; the size takes no other part.
    if (Load<int32_t>(camera + camera::kViewportWidth) < 1 || Load<int32_t>(camera + camera::kViewportHeight) < 1)
        return;
    pellam::WidePrecision wide;
    const volatile float angle_in_scope = degrees;
    const double angle = angle_in_scope;
    if (angle == 0.0 || std::isnan(angle)) return;
    const double tangent = std::tan(angle / kExtentDegreesPerRadian / 2.0);
    Store<float>(camera + camera::kZoom, ToSingle(1.0 / tangent));
    // Tells the runtime the zoom changed; the bytes after the flag are its own.
    Store<uint8_t>(camera + camera::kZoomFlag, 0);
}

// Texture. GetTextureFlags is PeekMemInt under a second name.
int32_t PELLAM_CALL GetTextureBlend(uint32_t texture) { return Load<int32_t>(texture + texture::kBlend); }

// Buffer.
int32_t PELLAM_CALL LockedPitch(uint32_t buffer) { return LockedField(buffer, buffer::kPitch); }
int32_t PELLAM_CALL LockedWidth(uint32_t buffer) { return LockedField(buffer, buffer::kWidth); }
int32_t PELLAM_CALL LockedHeight(uint32_t buffer) { return LockedField(buffer, buffer::kHeight); }
int32_t PELLAM_CALL LockedDepth(uint32_t buffer) { return LockedField(buffer, buffer::kDepth); }
int32_t PELLAM_CALL LockedFormat(uint32_t buffer) { return LockedField(buffer, buffer::kFormat); }

int32_t PELLAM_CALL GetBufferRed(uint32_t buffer, int32_t x, int32_t y) {
    // The lock indicator is not consulted: the caller reads only while locked.
    const int32_t bytes_per_pixel = Load<int32_t>(buffer + buffer::kFormat);
    const uint32_t pitch = Load<uint32_t>(buffer + buffer::kPitch);
    const uint32_t row = Load<uint32_t>(buffer + buffer::kPixels) + uint32_t(y) * pitch;
    switch (bytes_per_pixel) {
    case 4:  // the whole pixel, all four bytes
        return Load<int32_t>(row + 4u * uint32_t(x));
    case 3:  // stored blue, green, red: the third byte
        return Load<uint8_t>(row + 3u * uint32_t(x) + 2);
    case 2: {
        // 5-bit red, 0 to 31, of the pixel's little-endian 16 bits.
        const uint16_t pixel = Load<uint16_t>(row + 2u * uint32_t(x));
        switch (Load<int32_t>(buffer + buffer::kDepth)) {
        case 16: return pixel >> 11;          // R5G6B5
        case 15: return (pixel >> 10) & 31;   // X1R5G5B5
        default: return 0;
        }
    }
    default:
        return 0;
    }
}

// Entity.
int32_t PELLAM_CALL EntityHidden(uint32_t entity) {
    return (Load<uint32_t>(entity + entity::kFlags) & entity::kShown) ? 0 : 1;
}
float PELLAM_CALL EntityScaleX(uint32_t entity) { return Load<float>(entity + entity::kScaleX); }
float PELLAM_CALL EntityScaleY(uint32_t entity) { return Load<float>(entity + entity::kScaleY); }
float PELLAM_CALL EntityScaleZ(uint32_t entity) { return Load<float>(entity + entity::kScaleZ); }
int32_t PELLAM_CALL GetEntityOrder(uint32_t entity) { return Load<int32_t>(entity + entity::kOrder); }
float PELLAM_CALL GetEntityRadiusX(uint32_t entity) { return Load<float>(entity + entity::kRadiusX); }
float PELLAM_CALL GetEntityRadiusY(uint32_t entity) { return Load<float>(entity + entity::kRadiusY); }
float PELLAM_CALL GetEntityBoxX(uint32_t entity) { return Load<float>(entity + entity::kBoxNear); }
float PELLAM_CALL GetEntityBoxY(uint32_t entity) { return Load<float>(entity + entity::kBoxNear + 4); }
float PELLAM_CALL GetEntityBoxZ(uint32_t entity) { return Load<float>(entity + entity::kBoxNear + 8); }
float PELLAM_CALL GetEntityBoxWidth(uint32_t entity) { return BoxSize(entity, 0); }
float PELLAM_CALL GetEntityBoxHeight(uint32_t entity) { return BoxSize(entity, 4); }
float PELLAM_CALL GetEntityBoxDepth(uint32_t entity) { return BoxSize(entity, 8); }

// Brush.
int32_t PELLAM_CALL GetBrushBlend(uint32_t brush) { return Load<int32_t>(BrushRecord(brush) + brush::kBlend); }
int32_t PELLAM_CALL GetBrushHighTexLayer(uint32_t brush) {
    return Load<int32_t>(BrushRecord(brush) + brush::kHighTexLayer);
}
int32_t PELLAM_CALL GetBrushRed(uint32_t brush) { return ColourByteAt(BrushRecord(brush) + brush::kRed); }
int32_t PELLAM_CALL GetBrushGreen(uint32_t brush) { return ColourByteAt(BrushRecord(brush) + brush::kGreen); }
int32_t PELLAM_CALL GetBrushBlue(uint32_t brush) { return ColourByteAt(BrushRecord(brush) + brush::kBlue); }
float PELLAM_CALL GetBrushShininess(uint32_t brush) { return Load<float>(BrushRecord(brush) + brush::kShininess); }
float PELLAM_CALL GetBrushAlpha(uint32_t brush) { return Load<float>(BrushRecord(brush) + brush::kAlpha); }
int32_t PELLAM_CALL GetBrushFX(uint32_t brush) { return Load<int32_t>(BrushRecord(brush) + brush::kFX); }

}  // extern "C"
