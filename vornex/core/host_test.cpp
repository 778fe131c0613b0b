// Resolving the host runtime's texture and image handles to frame surfaces,
// on host records laid out as the runtime lays them out, around surfaces of
// the recording double.
#include "core/host.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "testing/dx7_double.h"

namespace {

using namespace dx;
using vx::testing::Dx7Double;
using vx::testing::SurfaceDouble;

uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A frame record: 32-bit words, the surface at byte 12. The neighbouring
// words hold other pointers, so reading the wrong word shows.
struct FrameRecord {
    std::array<uint32_t, 32> words{};
    FrameRecord(IDirectDrawSurface7* surface, IDirectDrawSurface7* second) {
        words.fill(0xDEADBEEF);
        words[vx::frame::kSurface / 4] = Address(surface);
        words[vx::frame::kSecondSurface / 4] = Address(second);
    }
};

// The runtime's objects behind the handles: a texture handle's word 0 points
// to the texture object, whose word at byte 12 points to the frame list; an
// image handle's word at byte 4 points to the frame list.
struct HostObjects {
    std::array<uint32_t, 4> frameList{};
    std::array<uint32_t, 8> textureObject{};
    std::array<uint32_t, 2> textureHandle{};
    std::array<uint32_t, 4> imageHandle{};

    explicit HostObjects(std::initializer_list<const FrameRecord*> frames) {
        textureObject.fill(0xDEADBEEF);
        imageHandle.fill(0xDEADBEEF);
        size_t i = 0;
        for (const FrameRecord* f : frames) frameList[i++] = f ? Address(f->words.data()) : 0;
        textureObject[3] = Address(frameList.data());
        textureHandle[0] = Address(textureObject.data());
        imageHandle[1] = Address(frameList.data());
    }
    uint32_t texture() const { return Address(textureHandle.data()); }
    uint32_t image() const { return Address(imageHandle.data()); }
};

class HostHandles : public ::testing::Test {
protected:
    void SetUp() override {
        first = dx.NewTexture(16, 16, vx::testing::format::X8R8G8B8());
        second = dx.NewTexture(8, 8, vx::testing::format::R5G6B5());
        other = dx.NewTexture(4, 4, vx::testing::format::R5G6B5());
    }
    void TearDown() override {
        // Resolving takes no reference and makes no DirectX call.
        EXPECT_TRUE(dx.log.All().empty());
        for (const std::string& leak : dx.Leaks()) ADD_FAILURE() << leak;
    }

    Dx7Double dx;
    SurfaceDouble* first;
    SurfaceDouble* second;
    SurfaceDouble* other;
};

TEST_F(HostHandles, NullHandlesResolveToNull) {
    EXPECT_EQ(vx::ResolveTextureSurface(0, 0), nullptr);
    EXPECT_EQ(vx::ResolveTextureSurface(0, 3), nullptr);
    EXPECT_EQ(vx::ResolveImageSurface(0, 0), nullptr);
    EXPECT_EQ(vx::TextureFrameRecord(0, 0), 0u);
    EXPECT_EQ(vx::ImageFrameRecord(0, 1), 0u);
    EXPECT_EQ(GetIDirectDrawSurface(0, 0), nullptr);
}

TEST_F(HostHandles, FramesResolveToTheSurfaceAtOffsetTwelveOfTheirRecord) {
    FrameRecord frame0(first->iface(), other->iface());
    FrameRecord frame1(second->iface(), other->iface());
    HostObjects host({&frame0, &frame1, nullptr});

    struct Case {
        const char* name;
        uint32_t frame;
        const FrameRecord* record;
        IDirectDrawSurface7* surface;
    };
    const Case cases[] = {
        {"frame 0", 0, &frame0, first->iface()},
        {"frame 1", 1, &frame1, second->iface()},
        {"empty frame entry", 2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t record = c.record ? Address(c.record->words.data()) : 0;
        EXPECT_EQ(vx::ImageFrameRecord(host.image(), c.frame), record);
        EXPECT_EQ(vx::TextureFrameRecord(host.texture(), c.frame), record);
        EXPECT_EQ(vx::ResolveImageSurface(host.image(), c.frame), c.surface);
        EXPECT_EQ(vx::ResolveTextureSurface(host.texture(), c.frame), c.surface);
        EXPECT_EQ(GetIDirectDrawSurface(host.texture(), c.frame), c.surface);
    }
    EXPECT_EQ(first->refs(), first->expectedRefs());
    EXPECT_EQ(second->refs(), second->expectedRefs());
}

TEST_F(HostHandles, AFrameRecordWithoutASurfaceResolvesToNull) {
    FrameRecord frame0(nullptr, other->iface());
    HostObjects host({&frame0});
    EXPECT_EQ(vx::ResolveTextureSurface(host.texture(), 0), nullptr);
    EXPECT_EQ(vx::ResolveImageSurface(host.image(), 0), nullptr);
    EXPECT_EQ(GetIDirectDrawSurface(host.texture(), 0), nullptr);
}

}  // namespace
