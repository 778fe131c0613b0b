// Plays the host runtime for a moment: loads pellam.dll from its folder,
// binds a few exports by their decorated names, builds a camera, an entity, a
// brush and a locked 24-bit buffer the way the runtime lays them out, and
// prints what the library reads from them.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// With stdcall the callee pops its arguments, so each pointer type declared below must match its
// export's parameters, or the stack pointer is off after the call.
#define HOST_CALL __attribute__((stdcall))

namespace {

// Addresses are passed as 32-bit integers, which hold a whole pointer only in a 32-bit build. The
// result is valid only while the object lives and a vector is not resized.
uint32_t AddressOf(const void* pointer) { return uint32_t(reinterpret_cast<uintptr_t>(pointer)); }

// Copies raw bytes, so offset needs no alignment; T sets how many are written, and the caller must
// keep offset + sizeof value within the record.
template <class T>
void Put(std::vector<uint8_t>& record, uint32_t offset, T value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

template <class Function>
bool Bind(HMODULE module, const char* name, Function& function) {
    // GCC lets void (*)() convert to any function type without a cast warning, hence the step in
    // between.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    if (!function) std::printf("pellam.dll has no export %s\n", name);
    return function != nullptr;
}

}  // namespace

int main() {
    const HMODULE pellam = LoadLibraryA("pellam.dll");
    if (!pellam) {
        std::printf("pellam.dll did not load (error %lu)\n", GetLastError());
        return 1;
    }
    void(HOST_CALL * poke_float)(uint32_t, float);
    int32_t(HOST_CALL * peek_int)(uint32_t);
    void(HOST_CALL * set_fov)(uint32_t, float);
    float(HOST_CALL * get_fov)(uint32_t);
    float(HOST_CALL * get_zoom)(uint32_t);
    int32_t(HOST_CALL * cls_red)(uint32_t);
    int32_t(HOST_CALL * viewport_h)(uint32_t);
    float(HOST_CALL * box_width)(uint32_t);
    int32_t(HOST_CALL * hidden)(uint32_t);
    int32_t(HOST_CALL * brush_green)(uint32_t);
    int32_t(HOST_CALL * locked_width)(uint32_t);
    int32_t(HOST_CALL * buffer_red)(uint32_t, int32_t, int32_t);
    void(HOST_CALL * mem_copy)(uint32_t, uint32_t, uint32_t);
    // The & operator, unlike &&, runs every Bind, so one run names each missing export. The number
    // after @ is the argument size in bytes: 8 for an address and a float.
    const bool bound = Bind(pellam, "_PokeMemFloat@8", poke_float) & Bind(pellam, "_PeekMemInt@4", peek_int) &
                       Bind(pellam, "_SetCamFOV@8", set_fov) & Bind(pellam, "_GetCamFOV@4", get_fov) &
                       Bind(pellam, "_GetCamZoom@4", get_zoom) & Bind(pellam, "_GetCamClsRed@4", cls_red) &
                       Bind(pellam, "_GetCamViewortH@4", viewport_h) &
                       Bind(pellam, "_GetEntityBoxWidth@4", box_width) & Bind(pellam, "_EntityHidden@4", hidden) &
                       Bind(pellam, "_GetBrushGreen@4", brush_green) &
                       Bind(pellam, "_LockedWidth@4", locked_width) & Bind(pellam, "_GetBufferRed@12", buffer_red) &
                       Bind(pellam, "_MemCopy@12", mem_copy);
    if (!bound) return 1;

    std::vector<uint8_t> camera(0x360);
    Put<int32_t>(camera, 0x24C, 640);
    Put<int32_t>(camera, 0x250, 480);
    Put<float>(camera, 0x254, 0.5f);
    const uint32_t cam = AddressOf(camera.data());
    // Kept as a statement of its own because printf's arguments are evaluated in no fixed order,
    // and the getters there must run after it.
    set_fov(cam, 90.0f);
    std::printf("camera: viewport height %d, clear red %d, zoom %.8f, field of view %.5f after SetCamFOV 90\n",
                viewport_h(cam), cls_red(cam), get_zoom(cam), get_fov(cam));

    uint32_t word = 0;
    poke_float(AddressOf(&word), 1.0f);
    // The bits of 1.0f are 0x3F800000, so an unchanged copy reads back as 1065353216.
    std::printf("memory: PokeMemFloat 1.0 then PeekMemInt gives %d\n", peek_int(AddressOf(&word)));

    std::vector<uint8_t> entity(0x120);
    Put<uint32_t>(entity, 0x18, 0xFFFFFFFEu);
    Put<float>(entity, 0x108, -2.5f);
    Put<float>(entity, 0x114, 4.0f);
    std::printf("entity: hidden %d, box width %.2f\n", hidden(AddressOf(entity.data())),
                box_width(AddressOf(entity.data())));

    std::vector<uint8_t> brush(0x30);
    Put<float>(brush, 0x14, 1.2f);
    uint32_t brush_handle = AddressOf(brush.data());
    // Unlike the camera and the entity, the brush is passed as the address of a variable that
    // holds its address.
    std::printf("brush: green %d\n", brush_green(AddressOf(&brush_handle)));

    // A locked 4 x 2 buffer, 3 bytes per pixel, rows padded to 16 bytes; the
    // pixel at (2, 1) is written with MemCopy, blue green red.
    std::vector<uint8_t> pixels(32, 0), buffer(0x6C, 0);
    const uint8_t pixel[3] = {0x10, 0x20, 0x30};
    // MemCopy takes the source first, the reverse of memcpy. Row 1 starts at byte 16 and pixel 2
    // is 2 * 3 = 6 bytes in, so bytes 22 to 24 are written and red, 0x30, lands at 24.
    mem_copy(AddressOf(pixel), AddressOf(pixels.data() + 16 + 6), 3);
    // Four pixels of 3 bytes take 12, padded to 16; two such rows fill the 32 bytes of pixels.
    Put<int32_t>(buffer, 0x38, 16);
    Put<int32_t>(buffer, 0x3C, 1);
    Put<uint32_t>(buffer, 0x48, AddressOf(pixels.data()));
    Put<int32_t>(buffer, 0x5C, 4);
    Put<int32_t>(buffer, 0x60, 2);
    Put<int32_t>(buffer, 0x64, 24);
    Put<int32_t>(buffer, 0x68, 3);
    std::printf("buffer: locked width %d, red at (2, 1) 0x%02X\n", locked_width(AddressOf(buffer.data())),
                buffer_red(AddressOf(buffer.data()), 2, 1));
    // The bound pointers lead into the library, so none may be called after this.
    FreeLibrary(pellam);
    return 0;
}
