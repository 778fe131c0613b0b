/*
 * Builds DirectDraw surfaces with known contents and a window with a known GDI picture, and reads
 * single pixels back for comparison. Colours for surfaces are raw values in the surface's own
 * format, while window patches use 0x00RRGGBB whatever the display's depth. A new texture is
 * filled level by level, by walking its mip chain and colour-filling each surface found. The
 * window paints from its stored patches, both when Windows asks and once directly from the
 * constructor.
 */
#include "blit_support.h"

#include <cstring>

namespace hostsim {
namespace {

// Clearing the structure first leaves the alpha mask at zero for the formats without alpha. The
// masks select bits of the raw pixel: in R5G6B5, 0xF800 is the top five bits, 0x07E0 the middle
// six and 0x001F the low five.
DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b) {
    DDPIXELFORMAT f;
    std::memset(&f, 0, sizeof f);
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    return f;
}

const char kPaintedClass[] = "hostsim painted";

}  // namespace

DDPIXELFORMAT FormatX8R8G8B8() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF); }
DDPIXELFORMAT FormatR5G6B5() { return Rgb(16, 0xF800, 0x07E0, 0x001F); }
DDPIXELFORMAT FormatA8R8G8B8() {
    DDPIXELFORMAT f = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
    f.dwFlags |= DDPF_ALPHAPIXELS;
    f.dwRGBAlphaBitMask = 0xFF000000;
    return f;
}

IDirectDrawSurface7* CreateTexture(HostDevice& host, DWORD width, DWORD height, DWORD mipCount, DWORD fill,
                                   const DDPIXELFORMAT* format) {
    DWORD flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    DWORD caps = DDSCAPS_TEXTURE;
    // With a count of 0 the flag stays out, so DirectDraw ignores the dwMipMapCount written below.
    // A count of 1 still makes a mipmap surface, with a single level.
    if (mipCount > 0) {
        flags |= DDSD_MIPMAPCOUNT;
        caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    DDSURFACEDESC2 desc = SurfaceDesc(flags, caps);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.dwMipMapCount = mipCount;
    desc.ddpfPixelFormat = format ? *format : host.pixelFormat;
    IDirectDrawSurface7* surface = nullptr;
    Check(host.directDraw->CreateSurface(&desc, &surface, nullptr), "CreateSurface(texture)");
    // The caller has no pointer yet if a fill throws, so the reference is given back here before
    // the exception goes on.
    try {
        for (IDirectDrawSurface7* level : MipLevels(surface)) FillRect(level, nullptr, fill);
    } catch (...) {
        surface->Release();
        throw;
    }
    return surface;
}

std::vector<IDirectDrawSurface7*> MipLevels(IDirectDrawSurface7* top) {
    std::vector<IDirectDrawSurface7*> levels{top};
    for (;;) {
        DDSCAPS2 caps;
        std::memset(&caps, 0, sizeof caps);
        // Asks the last level found for the next smaller one attached to it. The smallest level
        // has none, the call fails and the loop ends: a 64x64 top with three levels gives 64, 32
        // and 16. The returned pointers are borrowed and must not be released or used after the
        // top surface is gone.
        caps.dwCaps = DDSCAPS_MIPMAP;
        IDirectDrawSurface7* next = nullptr;
        if (FAILED(levels.back()->GetAttachedSurface(&caps, &next)) || next == nullptr) break;
        next->Release();
        levels.push_back(next);
    }
    return levels;
}

void FillRect(IDirectDrawSurface7* surface, const RECT* rect, DWORD raw) {
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = raw;
    // Blt takes a pointer to a non-const RECT, hence the local copy.
    RECT r = rect ? *rect : RECT{};
    Check(surface->Blt(rect ? &r : nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), "Blt(COLORFILL)");
}

DWORD ReadRaw(IDirectDrawSurface7* surface, DWORD x, DWORD y) {
    DDSURFACEDESC2 desc = SurfaceDesc(0, 0);
    Check(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), "Lock");
    const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch;
    // Rows are lPitch bytes apart, which can be more than width times pixel size. At 16 bits with
    // a pitch of 128, pixel (3, 2) starts at 2 * 128 + 3 * 2 = 262. Only two bytes are then
    // copied, so the zeroed DWORD keeps its upper half clear.
    DWORD bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    DWORD pixel = 0;
    std::memcpy(&pixel, row + x * bytes, bytes);
    surface->Unlock(nullptr);
    return pixel;
}

void SetSourceKey(IDirectDrawSurface7* surface, DWORD raw) {
    // A colour key is a range; equal ends make it match exactly one value.
    DDCOLORKEY key{raw, raw};
    Check(surface->SetColorKey(DDCKEY_SRCBLT, &key), "SetColorKey");
}

PaintedWindow::PaintedWindow(int width, int height, std::vector<Patch> patches) : patches_(std::move(patches)) {
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &PaintedWindow::Proc;
        wc.hInstance = instance;
        wc.lpszClassName = kPaintedClass;
        if (RegisterClassA(&wc) == 0) throw HostError("RegisterClass(painted) failed");
        // Set only after success, so a later window tries again if registration failed.
        registered = true;
    }
    window_ = CreateWindowExA(WS_EX_TOPMOST, kPaintedClass, "painted", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                              nullptr, nullptr, instance, this);
    if (window_ == nullptr) throw HostError("CreateWindow(painted) failed");
    // Proc finds the object through this slot. A WM_PAINT sent during creation still sees null and
    // draws nothing, so the whole client area is invalidated again afterwards.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Painted once more straight away, so the picture is there even when the
    // window manager has not yet sent WM_PAINT.
    HDC dc = GetDC(window_);
    Paint(dc);
    ReleaseDC(window_, dc);
    // GDI may batch drawing calls; flushing puts the picture out before the constructor returns.
    GdiFlush();
}

PaintedWindow::~PaintedWindow() {
    if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK PaintedWindow::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_PAINT) {
        auto* self = reinterpret_cast<PaintedWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without an object, because they validate the window;
        // otherwise Windows would keep sending WM_PAINT.
        HDC dc = BeginPaint(window, &ps);
        if (self) self->Paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

void PaintedWindow::Paint(HDC dc) const {
    RECT all;
    GetClientRect(window_, &all);
    ::FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Patches are drawn in list order, so a later one covers an earlier one where they overlap.
    for (const Patch& p : patches_) {
        // GDI stores colours with red in the low byte, so the parts are reordered: 0xFF8000
        // becomes 0x0080FF. The brush is deleted after use, or each repaint would add a GDI object
        // to the process.
        HBRUSH brush = CreateSolidBrush(RGB((p.rgb >> 16) & 0xFF, (p.rgb >> 8) & 0xFF, p.rgb & 0xFF));
        ::FillRect(dc, &p.rect, brush);
        DeleteObject(brush);
    }
}

}  // namespace hostsim
