// The host runtime's texture and image handles for native tests, laid out as
// the runtime lays them out, around surfaces of the recording double:
//
//   vx::testing::HostTexture texture;
//   texture.AddFrame(surface);           // frame 0, a record naming `surface`
//   texture.AddEmptyFrame();             // frame 1, no record
//   SomeExport(texture.handle(), ...);
//   texture.Word(0, records::kPitch)     // what the export wrote
//
// The record offsets are written down here from the runtime's side rather than
// taken from core/host.h, so that a wrong offset in the library shows up in a
// test instead of being shared by both. Records take no reference of their
// own: a test that hands a surface to a record keeps the reference it had and
// says what the export should do with it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/dx7.h"

namespace vx::testing {

namespace records {
constexpr uint32_t kSurface = 12;
constexpr uint32_t kSecondSurface = 16;
constexpr uint32_t kCubeFace0 = 24;  // 24 + 4 * face, faces 0 to 5
constexpr uint32_t kPitch = 56;
constexpr uint32_t kPixels = 72;
constexpr uint32_t kWidth = 92;
constexpr uint32_t kHeight = 96;
constexpr uint32_t kBitCount = 100;
constexpr uint32_t kRedMask = 112;
constexpr uint32_t kGreenMask = 116;
constexpr uint32_t kBlueMask = 120;
// Words of a record that no export may touch are filled with this.
constexpr uint32_t kUntouched = 0xDEADBEEF;
}  // namespace records

inline uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A frame record: 64 words, all kUntouched but the surface word.
using FrameRecordWords = std::array<uint32_t, 64>;

// The frames of a texture or image: a frame list of record addresses, 0 for
// a frame without a record.
class HostFrames {
public:
    static constexpr int kCapacity = 16;

    HostFrames() { list_.fill(0); }
    HostFrames(const HostFrames&) = delete;
    HostFrames& operator=(const HostFrames&) = delete;

    // A frame whose record names `surface` (null: a record without a surface).
    // Returns the frame number.
    int AddFrame(dx::IDirectDrawSurface7* surface) {
        auto record = std::make_unique<FrameRecordWords>();
        record->fill(records::kUntouched);
        (*record)[records::kSurface / 4] = Address(surface);
        list_[count_] = Address(record->data());
        records_.push_back(std::move(record));
        return count_++;
    }
    // A frame entry of 0: no record.
    int AddEmptyFrame() {
        records_.push_back(nullptr);
        return count_++;
    }

    // The word at byte `offset` of a frame's record.
    uint32_t& Word(int frame, uint32_t offset) { return (*records_[frame])[offset / 4]; }
    dx::IDirectDrawSurface7* Surface(int frame) {
        return reinterpret_cast<dx::IDirectDrawSurface7*>(Word(frame, records::kSurface));
    }
    uint32_t RecordAddress(int frame) const { return records_[frame] ? Address(records_[frame]->data()) : 0; }
    uint32_t ListAddress() const { return Address(list_.data()); }

private:
    std::array<uint32_t, kCapacity> list_;
    std::vector<std::unique_ptr<FrameRecordWords>> records_;
    int count_ = 0;
};

// A texture handle: its word 0 holds the texture object, whose word at byte 12
// holds the frame list.
class HostTexture : public HostFrames {
public:
    HostTexture() {
        object_.fill(records::kUntouched);
        object_[3] = ListAddress();
        handle_ = Address(object_.data());
    }
    uint32_t handle() const { return Address(&handle_); }

private:
    std::array<uint32_t, 8> object_;
    uint32_t handle_;
};

// An image handle: its word at byte 4 holds the frame list.
class HostImage : public HostFrames {
public:
    HostImage() {
        object_.fill(records::kUntouched);
        object_[1] = ListAddress();
    }
    uint32_t handle() const { return Address(object_.data()); }

private:
    std::array<uint32_t, 4> object_;
};

}  // namespace vx::testing
