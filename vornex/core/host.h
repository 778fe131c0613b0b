// The host runtime's texture and image handles.
//
// Both are addresses of the runtime's own objects, read at fixed 32-bit words:
//   texture handle: word 0 -> texture object; its word at byte 12 -> frame list
//   image handle:   word at byte 4 -> frame list
//   frame list:     frame-record addresses by frame number, 0 = no frame
//   frame record:   see FrameRecord
// Resolving takes no reference: the frame record owns one reference to the
// surface at offset 12.
#pragma once

#include "core/dx7.h"
#include "core/export.h"

namespace vx {

// Byte offsets of the words of a frame record.
namespace frame {
constexpr uint32_t kSurface = 12;
constexpr uint32_t kSecondSurface = 16;
constexpr uint32_t kCubeFaces = 24;  // 24 + 4 * face, faces 0 to 5
constexpr uint32_t kPitch = 56;
constexpr uint32_t kPixels = 72;
constexpr uint32_t kWidth = 92;
constexpr uint32_t kHeight = 96;
constexpr uint32_t kBitCount = 100;
constexpr uint32_t kRedMask = 112;
constexpr uint32_t kGreenMask = 116;
constexpr uint32_t kBlueMask = 120;
}  // namespace frame

// The 32-bit word at byte `offset` of the host object at `address`.
inline uint32_t& HostWord(uint32_t address, uint32_t offset) {
    return *reinterpret_cast<uint32_t*>(address + offset);
}

// The frame record of a texture's or image's frame, 0 for a null handle or an
// empty frame entry.
uint32_t TextureFrameRecord(uint32_t texture, uint32_t frameNumber);
uint32_t ImageFrameRecord(uint32_t image, uint32_t frameNumber);

// The frame's surface, or null.
dx::IDirectDrawSurface7* ResolveTextureSurface(uint32_t texture, uint32_t frameNumber);
dx::IDirectDrawSurface7* ResolveImageSurface(uint32_t image, uint32_t frameNumber);

}  // namespace vx

// The surface of a texture's frame, 0 for a null handle or an empty frame.
VX_EXPORT dx::IDirectDrawSurface7* GetIDirectDrawSurface(uint32_t texture, uint32_t frameNumber);
