/*
 * Turns a texture or image handle into a frame record, and the record into its surface, by
 * following address words of the host's objects. Both kinds of handle share these last two steps
 * and differ only in finding the frame list. Null handles and empty entries end in null; the frame
 * number must lie within the list.
 */
#include "core/host.h"

namespace vx {
namespace {

// Entries are 4 bytes wide: frame 2 is the word at byte 8.
uint32_t FrameFromList(uint32_t frameList, uint32_t frameNumber) {
    return HostWord(frameList, 4 * frameNumber);
}

dx::IDirectDrawSurface7* SurfaceOf(uint32_t record) {
    if (record == 0) return nullptr;
    return reinterpret_cast<dx::IDirectDrawSurface7*>(HostWord(record, frame::kSurface));
}

}  // namespace

uint32_t TextureFrameRecord(uint32_t texture, uint32_t frameNumber) {
    if (texture == 0) return 0;
    uint32_t object = HostWord(texture, 0);
    return FrameFromList(HostWord(object, 12), frameNumber);
}

uint32_t ImageFrameRecord(uint32_t image, uint32_t frameNumber) {
    if (image == 0) return 0;
    return FrameFromList(HostWord(image, 4), frameNumber);
}

dx::IDirectDrawSurface7* ResolveTextureSurface(uint32_t texture, uint32_t frameNumber) {
    return SurfaceOf(TextureFrameRecord(texture, frameNumber));
}

dx::IDirectDrawSurface7* ResolveImageSurface(uint32_t image, uint32_t frameNumber) {
    return SurfaceOf(ImageFrameRecord(image, frameNumber));
}

}  // namespace vx

VX_EXPORT dx::IDirectDrawSurface7* GetIDirectDrawSurface(uint32_t texture, uint32_t frameNumber) {
    return vx::ResolveTextureSurface(texture, frameNumber);
}
