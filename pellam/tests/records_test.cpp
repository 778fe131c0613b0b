// Readers of the host runtime's records, on records built the way the runtime
// lays them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <vector>

#include "call_trace.h"
#include "guarded_memory.h"
#include "pellam_api.h"

namespace {

// A zeroed host record; fields are written at their byte offsets.
class Record {
public:
    explicit Record(size_t size = 0x400) : bytes_(size, 0) {}
    template <class T>
    void Set(uint32_t offset, T value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
    }
    template <class T>
    T Get(uint32_t offset) const {
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }
    void Fill(uint8_t byte) { std::fill(bytes_.begin(), bytes_.end(), byte); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint32_t Address() const { return AddressOf(bytes_.data()); }

private:
    std::vector<uint8_t> bytes_;
};

template <class T>
using Reader = T(PELLAM_TEST_CALL*)(uint32_t);

template <class T>
struct Field {
    const char* name;
    Reader<T> PellamApi::*reader;
    uint32_t offset;
};
using IntField = Field<int32_t>;
using FloatField = Field<float>;
using IntReader = decltype(IntField::reader);

// Each reader finds its own field in a record where every other byte is 0.
template <class T, size_t N>
void ExpectEachReaderReadsItsOffset(const Field<T> (&fields)[N], std::initializer_list<T> values) {
    for (const auto& f : fields) {
        for (T value : values) {
            Record record;
            record.Set<T>(f.offset, value);
            EXPECT_EQ((Pellam().*f.reader)(record.Address()), value) << f.name;
        }
    }
}

TEST(FieldReaders, EachIntReaderReadsItsOffset) {
    const IntField fields[] = {
        {"GetCamViewportX", &PellamApi::GetCamViewportX, 0x244},
        {"GetCamViewportY", &PellamApi::GetCamViewportY, 0x248},
        {"GetCamViewportW", &PellamApi::GetCamViewportW, 0x24C},
        {"GetCamViewortH", &PellamApi::GetCamViewortH, 0x250},
        {"GetCamClsBuffer", &PellamApi::GetCamClsBuffer, 0x260},
        {"GetCamProjMode", &PellamApi::GetCamProjMode, 0x264},
        {"GetCamFogMode", &PellamApi::GetCamFogMode, 0x27C},
        {"GetTextureFlags", &PellamApi::GetTextureFlags, 0x00},
        {"GetTextureBlend", &PellamApi::GetTextureBlend, 0x30},
        {"GetEntityOrder", &PellamApi::GetEntityOrder, 0xE4},
    };
    ExpectEachReaderReadsItsOffset(fields, {-7, 0x7FFFFFFF, INT32_MIN, 640});
}

TEST(FieldReaders, EachFloatReaderReadsItsOffset) {
    const FloatField fields[] = {
        {"GetCamZoom", &PellamApi::GetCamZoom, 0x240},
        {"GetFogRangeStart", &PellamApi::GetFogRangeStart, 0x274},
        {"GetFogRangeEnd", &PellamApi::GetFogRangeEnd, 0x278},
        {"GetCamRangeStart", &PellamApi::GetCamRangeStart, 0x280},
        {"GetCamRangeEnd", &PellamApi::GetCamRangeEnd, 0x284},
        {"EntityScaleX", &PellamApi::EntityScaleX, 0x4C},
        {"EntityScaleY", &PellamApi::EntityScaleY, 0x50},
        {"EntityScaleZ", &PellamApi::EntityScaleZ, 0x54},
        {"GetEntityRadiusX", &PellamApi::GetEntityRadiusX, 0xE8},
        {"GetEntityRadiusY", &PellamApi::GetEntityRadiusY, 0xEC},
        {"GetEntityBoxX", &PellamApi::GetEntityBoxX, 0x108},
        {"GetEntityBoxY", &PellamApi::GetEntityBoxY, 0x10C},
        {"GetEntityBoxZ", &PellamApi::GetEntityBoxZ, 0x110},
    };
    ExpectEachReaderReadsItsOffset(fields, {1.0f, -2.5f, 1000.125f, 3.0e-39f});
}

// The brush handle names a word that holds the record's address, and every
// call follows it afresh.
TEST(FieldReaders, BrushReadersFollowTheHandleWord) {
    const auto& api = Pellam();
    Record first(0x40), second(0x40);
    first.Set<int32_t>(0x04, 3);
    first.Set<int32_t>(0x08, 7);
    first.Set<float>(0x10, 1.0f);
    first.Set<float>(0x14, 0.5f);
    first.Set<float>(0x18, 0.2f);
    first.Set<float>(0x1C, 0.75f);
    first.Set<float>(0x20, 0.25f);
    first.Set<int32_t>(0x28, 0x41);
    second.Set<int32_t>(0x04, 5);
    second.Set<float>(0x20, 1.0f);

    uint32_t handle = first.Address();
    const uint32_t brush = AddressOf(&handle);
    EXPECT_EQ(api.GetBrushBlend(brush), 3);
    EXPECT_EQ(api.GetBrushHighTexLayer(brush), 7);
    EXPECT_EQ(api.GetBrushRed(brush), 255);
    EXPECT_EQ(api.GetBrushGreen(brush), 127);
    EXPECT_EQ(api.GetBrushBlue(brush), 51);
    EXPECT_EQ(api.GetBrushShininess(brush), 0.75f);
    EXPECT_EQ(api.GetBrushAlpha(brush), 0.25f);
    EXPECT_EQ(api.GetBrushFX(brush), 0x41);

    handle = second.Address();
    EXPECT_EQ(api.GetBrushBlend(brush), 5);
    EXPECT_EQ(api.GetBrushAlpha(brush), 1.0f);
    EXPECT_EQ(api.GetBrushRed(brush), 0);
}

// The six colour readers of cameras and the three of brushes, each given every
// component through its own record layout.
struct ColourReader {
    const char* name;
    IntReader reader;
    uint32_t offset;
    bool brush;
};
const ColourReader kColourReaders[] = {
    {"GetCamClsRed", &PellamApi::GetCamClsRed, 0x254, false},
    {"GetCamClsGreen", &PellamApi::GetCamClsGreen, 0x258, false},
    {"GetCamClsBlue", &PellamApi::GetCamClsBlue, 0x25C, false},
    {"GetFogClsRed", &PellamApi::GetFogClsRed, 0x268, false},
    {"GetFogClsGreen", &PellamApi::GetFogClsGreen, 0x26C, false},
    {"GetFogClsBlue", &PellamApi::GetFogClsBlue, 0x270, false},
    {"GetBrushRed", &PellamApi::GetBrushRed, 0x10, true},
    {"GetBrushGreen", &PellamApi::GetBrushGreen, 0x14, true},
    {"GetBrushBlue", &PellamApi::GetBrushBlue, 0x18, true},
};

int32_t ReadColour(const ColourReader& r, float component) {
    Record record;
    record.Set<float>(r.offset, component);
    uint32_t handle = record.Address();
    return (Pellam().*r.reader)(r.brush ? AddressOf(&handle) : record.Address());
}

TEST(ColourByte, Truncates255TimesTheComponentWithoutClamping) {
    const struct {
        float component;
        int32_t expected;
    } cases[] = {
        {1.0f, 255},  {0.5f, 127},      {0.999f, 254},       {1.2f, 306},  {-0.5f, -127},
        {0.0f, 0},    {-0.0f, 0},       {0.99999994f, 254},  {0.2f, 51},   {1.0f / 255, 1},
        {0.00392f, 0}, {2.0e-40f, 0},   {-1.0f, -255},       {1.0e6f, 255000000},
    };
    for (const auto& r : kColourReaders)
        for (const auto& c : cases)
            EXPECT_EQ(ReadColour(r, c.component), c.expected) << r.name << " of " << c.component;
}

// The definition itself, 255 times the component in double precision with the
// fraction cut off, over a sweep of components and their neighbours.
TEST(ColourByte, MatchesTheDoublePrecisionProductEverywhere) {
    const ColourReader& reader = kColourReaders[0];
    for (int step = -4096; step <= 4096; ++step) {
        const float base = float(step) / 1024.0f;
        for (float c : {base, std::nextafter(base, 10.0f), std::nextafter(base, -10.0f)}) {
            const auto expected = int32_t(std::trunc(double(c) * 255.0));
            ASSERT_EQ(ReadColour(reader, c), expected) << c;
        }
    }
    for (float c : {8.4e6f, 8.42e6f, -8.42e6f, 123456.789f})
        EXPECT_EQ(ReadColour(reader, c), int32_t(std::trunc(double(c) * 255.0))) << c;
}

// Outside 32 bits, as the processor's truncating conversion answers.
TEST(ColourByte, OutOfRangeGivesTheIndefiniteInteger) {
    for (float c : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), 1.0e30f, 8.43e6f, -8.43e6f})
        EXPECT_EQ(ReadColour(kColourReaders[0], c), INT32_MIN) << c;
}

constexpr uint32_t kZoom = 0x240, kViewportW = 0x24C, kViewportH = 0x250, kFlag = 0x35C;

// Callers rely on these results to the last bit of the float. The
// nearest float to each exact value lies well clear of the halfway point to
// its neighbours, so any double or wider evaluation gives these floats; the
// rows marked show where a conversion factor of 180/pi (for the zoom) or
// single-precision arithmetic (for the extents) gives the neighbouring float.
TEST(CamFOV, FromTheZoom) {
    const struct {
        float zoom;
        float degrees;
    } cases[] = {
        {0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {1.0f, 90.0f},
        {2.0f, 53.1301003f},   // 180/pi: 53.1301041
        {0.5f, 126.869896f},
        {0.75f, 106.2602005f}, // 180/pi: 106.2602081
        {0.2f, 157.380127f},   // 180/pi: 157.3801422
        {-1.0f, -90.0f},
        {std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const auto& c : cases) {
        Record camera;
        camera.Set<float>(kZoom, c.zoom);
        EXPECT_EQ(Pellam().GetCamFOV(camera.Address()), c.degrees) << "zoom " << c.zoom;
    }
}

TEST(CamFOV, FromTheViewExtentsWithTheShorterDegreeFactor) {
    const struct {
        float extent;
        float degrees;
    } cases[] = {
        {0.0f, 0.0f},
        {2.0f, 89.9998779f},  // not 90: 57.2957 degrees per radian
        {1.0f, 53.1300278f},
        {-2.0f, -89.9998779f},
        {3.0f, 112.619705f},  // in single precision: 112.6197128
        {4.0f, 126.86972f},   // in single precision: 126.8697281
        {10.0f, 157.379913f}, // in single precision: 157.3799286
    };
    for (const auto& c : cases) {
        Record horizontal, vertical;
        horizontal.Set<float>(0x288, c.extent);
        vertical.Set<float>(0x28C, c.extent);
        EXPECT_EQ(Pellam().GetCamFOVH(horizontal.Address()), c.degrees) << c.extent;
        EXPECT_EQ(Pellam().GetCamFOVH(vertical.Address()), 0.0f) << "GetCamFOVH reads 0x288 only";
        EXPECT_EQ(Pellam().GetCamFOVV(vertical.Address()), c.degrees) << c.extent;
        EXPECT_EQ(Pellam().GetCamFOVV(horizontal.Address()), 0.0f) << "GetCamFOVV reads 0x28C only";
    }
    Record camera;
    camera.Set<float>(0x288, 2.0f);
    EXPECT_LT(Pellam().GetCamFOVH(camera.Address()), 89.9999f);
}

// A camera as the runtime keeps it: a viewport, a zoom, the flag byte and the
// runtime's own bytes after it; its other fields hold a pattern, so that a
// stray write of 0 shows.
Record Camera(int32_t width, int32_t height) {
    Record camera;
    camera.Fill(0xC6);
    camera.Set<int32_t>(kViewportW, width);
    camera.Set<int32_t>(kViewportH, height);
    camera.Set<float>(kZoom, 3.0f);
    camera.Set<uint32_t>(kFlag, 0xA1B2C3FFu);
    return camera;
}

TEST(SetCamFOV, StoresTheZoomAndClearsOnlyTheFlagByte) {
    Record camera = Camera(640, 480);
    const Record before = camera;
    Pellam().SetCamFOV(camera.Address(), 90.0f);
    EXPECT_NEAR(camera.Get<float>(kZoom), 0.99999779f, 2e-8f);
    EXPECT_EQ(camera.Get<uint32_t>(kFlag), 0xA1B2C300u);
    // Nothing else of the record: the zoom's four bytes and the flag byte.
    Record expected = before;
    expected.Set<float>(kZoom, camera.Get<float>(kZoom));
    expected.Set<uint8_t>(kFlag, 0);
    EXPECT_EQ(camera.Bytes(), expected.Bytes());
}

TEST(SetCamFOV, ChangesNothingForAnEmptyViewportOrAZeroAngle) {
    const struct {
        int32_t width, height;
        float degrees;
    } cases[] = {
        {0, 480, 90.0f},   {640, 0, 90.0f},     {-640, 480, 90.0f},
        {640, -1, 90.0f},  {640, 480, 0.0f},    {640, 480, -0.0f},
        {640, 480, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        Record camera = Camera(c.width, c.height);
        const Record before = camera;
        Pellam().SetCamFOV(camera.Address(), c.degrees);
        EXPECT_EQ(camera.Get<float>(kZoom), 3.0f) << c.width << "x" << c.height << ", " << c.degrees;
        EXPECT_EQ(camera.Get<uint32_t>(kFlag), 0xA1B2C3FFu) << c.width << "x" << c.height << ", " << c.degrees;
        EXPECT_EQ(camera.Bytes(), before.Bytes()) << c.width << "x" << c.height << ", " << c.degrees;
    }
    Record smallest = Camera(1, 1);
    Pellam().SetCamFOV(smallest.Address(), 90.0f);
    EXPECT_NE(smallest.Get<float>(kZoom), 3.0f) << "a 1x1 viewport is not empty";
}

// The two degree factors differ, so a round trip reads back a little more.
TEST(SetCamFOV, RoundTripThroughGetCamFOVReadsBackSlightlyLarger) {
    const struct {
        float set, read;
    } cases[] = {
        {90.0f, 90.00012f}, {60.0f, 60.00008f}, {45.0f, 45.00006f}, {120.0f, 120.00016f}, {-30.0f, -30.00004f},
    };
    for (const auto& c : cases) {
        Record camera = Camera(800, 600);
        Pellam().SetCamFOV(camera.Address(), c.set);
        const float read = Pellam().GetCamFOV(camera.Address());
        EXPECT_NEAR(read, c.read, 1e-5f) << c.set;
        EXPECT_GT(std::fabs(read), std::fabs(c.set)) << c.set;
    }
}

// Direct3D 7 leaves the x87 unit at 24-bit precision on the thread that calls
// us; the conversions are defined in double precision and must not notice,
// and the caller's control word comes back as it was.
TEST(X87Precision, ResultsDoNotDependOnTheCallersPrecision) {
    const auto& api = Pellam();
    struct Results {
        float fov, fov_h, zoom;
        int32_t colour;
    };
    auto run = [&] {
        Record camera = Camera(640, 480);
        camera.Set<float>(0x288, 1.7f);
        camera.Set<float>(0x254, 0.99999994f);
        Results results;
        api.SetCamFOV(camera.Address(), 73.0f);
        results.zoom = camera.Get<float>(kZoom);
        results.fov = api.GetCamFOV(camera.Address());
        results.fov_h = api.GetCamFOVH(camera.Address());
        results.colour = api.GetCamClsRed(camera.Address());
        return results;
    };
    const uint16_t original = X87ControlWord();
    const Results wide = run();
    const uint16_t single = uint16_t((original & ~kX87PrecisionMask) | kX87Single);
    SetX87ControlWord(single);
    const Results narrow = run();
    const uint16_t after = X87ControlWord();
    SetX87ControlWord(original);

    EXPECT_EQ(after, single) << "the caller's control word was not restored";
    EXPECT_EQ(narrow.zoom, wide.zoom);
    EXPECT_EQ(narrow.fov, wide.fov);
    EXPECT_EQ(narrow.fov_h, wide.fov_h);
    EXPECT_EQ(narrow.colour, 254);
    EXPECT_EQ(wide.colour, 254);
}

constexpr uint32_t kPitch = 0x38, kLocked = 0x3C, kPixels = 0x48, kWidth = 0x5C, kHeight = 0x60, kDepth = 0x64,
                   kFormat = 0x68;

TEST(LockedReaders, GiveTheFieldOnlyWhileLocked) {
    const IntField fields[] = {
        {"LockedPitch", &PellamApi::LockedPitch, kPitch},
        {"LockedWidth", &PellamApi::LockedWidth, kWidth},
        {"LockedHeight", &PellamApi::LockedHeight, kHeight},
        {"LockedDepth", &PellamApi::LockedDepth, kDepth},
        {"LockedFormat", &PellamApi::LockedFormat, kFormat},
    };
    for (const auto& f : fields) {
        for (int32_t lock : {0, 1, -1, INT32_MIN, 0x100}) {
            Record buffer;
            buffer.Set<int32_t>(f.offset, 1234);
            buffer.Set<int32_t>(kLocked, lock);
            EXPECT_EQ((Pellam().*f.reader)(buffer.Address()), lock ? 1234 : 0) << f.name << ", lock " << lock;
        }
    }
}

// A locked buffer of 8 x 6 pixels whose rows may be padded past their pixels;
// every byte but the one pixel read holds 0xA5, so a wrong row or column
// reads 0xA5 bytes. The pixel memory lies against an inaccessible page at its
// end or at its start, so a read that strays past the pixel's own bytes at
// the last or the first pixel faults.
struct PixelCase {
    int32_t format, depth, pitch, x, y;
    std::vector<uint8_t> pixel;
    int32_t expected;
};

int32_t ReadRed(const PixelCase& c, GuardedBytes::Edge edge, int32_t lock = 1) {
    GuardedBytes pixels(size_t(c.pitch) * 6, edge);
    std::fill(pixels.data(), pixels.data() + pixels.size(), 0xA5);
    std::copy(c.pixel.begin(), c.pixel.end(), pixels.data() + c.y * c.pitch + c.x * c.format);
    Record buffer;
    buffer.Set<int32_t>(kPitch, c.pitch);
    buffer.Set<int32_t>(kLocked, lock);
    buffer.Set<uint32_t>(kPixels, AddressOf(pixels.data()));
    buffer.Set<int32_t>(kWidth, 8);
    buffer.Set<int32_t>(kHeight, 6);
    buffer.Set<int32_t>(kDepth, c.depth);
    buffer.Set<int32_t>(kFormat, c.format);
    return Pellam().GetBufferRed(buffer.Address(), c.x, c.y);
}

TEST(GetBufferRed, ReadsThePixelAtXAndYWithThePitch) {
    const PixelCase cases[] = {
        // 4 bytes: the whole pixel.
        {4, 32, 40, 0, 0, {0x10, 0x20, 0x30, 0x40}, 0x40302010},
        {4, 32, 40, 7, 5, {0x10, 0x20, 0x30, 0x40}, 0x40302010},
        {4, 32, 36, 3, 2, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {4, 32, 32, 7, 5, {0x10, 0x20, 0x30, 0x40}, 0x40302010},  // the last bytes of the memory
        // 3 bytes, blue green red: the third.
        {3, 24, 28, 0, 0, {0x10, 0x20, 0x30}, 0x30},
        {3, 24, 28, 7, 5, {0x10, 0x20, 0x30}, 0x30},
        {3, 24, 25, 5, 3, {0x10, 0x20, 0xFF}, 0xFF},
        {3, 24, 24, 7, 5, {0x10, 0x20, 0x30}, 0x30},
        // 2 bytes, 16 bits (R5G6B5): red 0 to 31 from the full pitch.
        {2, 16, 20, 0, 0, {0x00, 0xF8}, 31},
        {2, 16, 20, 7, 5, {0x00, 0xF8}, 31},
        {2, 16, 18, 3, 4, {0xFF, 0x07}, 0},
        {2, 16, 22, 2, 1, {0x00, 0x80}, 16},
        {2, 16, 20, 6, 3, {0x1F, 0x58}, 11},
        {2, 16, 16, 7, 5, {0x00, 0xF8}, 31},
        // 2 bytes, 15 bits (X1R5G5B5): the top bit is not red.
        {2, 15, 20, 4, 2, {0x00, 0x7C}, 31},
        {2, 15, 20, 4, 2, {0xFF, 0x83}, 0},
        {2, 15, 20, 1, 5, {0x00, 0x28}, 10},
        {2, 15, 16, 7, 5, {0x00, 0x7C}, 31},
        {2, 15, 16, 0, 0, {0x00, 0x7C}, 31},
        // No defined reading: 0, and nothing read past the pixel.
        {2, 8, 20, 1, 1, {0x00, 0xF8}, 0},
        {2, 8, 16, 7, 5, {0x00, 0xF8}, 0},
        {1, 8, 16, 1, 1, {0xFF}, 0},
        {0, 0, 16, 0, 0, {}, 0},
    };
    for (const auto edge : {GuardedBytes::Edge::End, GuardedBytes::Edge::Start})
        for (const auto& c : cases)
            EXPECT_EQ(ReadRed(c, edge), c.expected)
                << "format " << c.format << ", depth " << c.depth << ", pitch " << c.pitch << ", pixel (" << c.x
                << ", " << c.y << "), memory guarded at the " << EdgeName(edge);
}

TEST(GetBufferRed, DoesNotLookAtTheLockIndicator) {
    EXPECT_EQ(ReadRed({3, 24, 24, 2, 2, {0x10, 0x20, 0x30}, 0x30}, GuardedBytes::Edge::End, 0), 0x30);
}

TEST(Entity, HiddenWhileBitZeroIsClear) {
    const struct {
        uint32_t flags;
        int32_t hidden;
    } cases[] = {{0xFFFFFFFEu, 1}, {1u, 0}, {0u, 1}, {0xFFFFFFFFu, 0}, {2u, 1}, {0x80000001u, 0}};
    for (const auto& c : cases) {
        Record entity;
        entity.Set<uint32_t>(0x18, c.flags);
        EXPECT_EQ(Pellam().EntityHidden(entity.Address()), c.hidden) << std::hex << c.flags;
    }
}

TEST(Entity, BoxSizesAreFarCornerMinusNearCorner) {
    const auto& api = Pellam();
    Record entity;
    const float near_corner[] = {-2.5f, 1.0f, 10.0f}, far_corner[] = {4.0f, 1.25f, -6.0f};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        entity.Set<float>(0x108 + 4 * axis, near_corner[axis]);
        entity.Set<float>(0x114 + 4 * axis, far_corner[axis]);
    }
    EXPECT_EQ(api.GetEntityBoxWidth(entity.Address()), 6.5f);
    EXPECT_EQ(api.GetEntityBoxHeight(entity.Address()), 0.25f);
    EXPECT_EQ(api.GetEntityBoxDepth(entity.Address()), -16.0f);
}

// A float result comes back on the x87 stack already rounded to single
// precision: a difference of two floats that needs more digits than a float
// has arrives rounded, not as the wider value the register could hold.
TEST(Entity, BoxSizeIsASinglePrecisionResult) {
    Record entity;
    entity.Set<float>(0x108, -1.0f);
    entity.Set<float>(0x114, 1.0e8f);
    const uint32_t argument = entity.Address();
    CallTrace trace{};
    TraceStdcall(reinterpret_cast<const void*>(Pellam().GetEntityBoxWidth), &argument, 1, &trace);
    ASSERT_EQ(trace.X87Pushed(), 1u);
    EXPECT_EQ(trace.st0, 1.0e8) << std::setprecision(12) << trace.st0;
}

}  // namespace
