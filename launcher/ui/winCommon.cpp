#include "winCommon.h"

#include <ocidl.h>
#include <olectl.h>

#include <vector>

#include "../logic/hostpath.h"
#include "../logic/pictureFile.h"
#include "resource.h"

namespace launcher::ui {

Twips::Twips() {
  HDC screen = GetDC(nullptr);
  dpiX_ = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  dpiY_ = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  if (dpiX_ <= 0) dpiX_ = 96;
  if (dpiY_ <= 0) dpiY_ = 96;
}

HWND CreateChild(HWND parent, const Twips& t, const char* cls, const char* text, DWORD style, int id,
                 const TwipsRect& r, HFONT font, POINT origin, DWORD exStyle) {
  HWND hwnd = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, origin.x + t.X(r.left),
                              origin.y + t.Y(r.top),
                              t.X(r.width), t.Y(r.height), parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), nullptr);
  if (hwnd && font) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return hwnd;
}

HFONT CreatePointFont(const Twips& t, const char* face, double points, bool bold, BYTE pitchAndFamily) {
  // Character height in pixels from the point size: negative asks for the
  // em height rather than the cell height, as point sizes mean.
  const int height = -static_cast<int>(points * t.DpiY() / 72.0 + 0.5);
  return CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily, face);
}

HFONT CreateDefaultFont() {
  NONCLIENTMETRICSA ncm{};
  ncm.cbSize = sizeof ncm;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
    return CreateFontIndirectA(&ncm.lfMessageFont);
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

namespace {

// Per-window data of a control class, made with the window and freed with it.
template <typename Data>
Data* DataOf(HWND hwnd) {
  return reinterpret_cast<Data*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// Creates the data at the window's first message and frees it at its last.
template <typename Data>
void TrackData(HWND hwnd, UINT msg) {
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new Data));
  } else if (msg == WM_NCDESTROY) {
    delete DataOf<Data>(hwnd);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  }
}

// Per-window data of the banner strip.
struct Banner {
  COLORREF colour = RGB(128, 128, 128);
  HBRUSH brush = CreateSolidBrush(RGB(128, 128, 128));
  ~Banner() { DeleteObject(brush); }
};

Banner* BannerOf(HWND hwnd) { return DataOf<Banner>(hwnd); }

void PaintPicture(HWND picture, HDC dc, POINT origin);

// Paints into a label's device context what lies beneath the label on the
// strip: the strip's colour, and the parts of its pictures that the label
// covers. The pictures do not paint beneath the labels (they lie below them
// and clip their siblings), so every pixel is painted once.
void PaintBeneath(HWND banner, HWND label, HDC dc) {
  RECT rc;
  GetClientRect(label, &rc);
  FillRect(dc, &rc, BannerOf(banner)->brush);
  RECT labelOnBanner = rc;
  MapWindowPoints(label, banner, reinterpret_cast<POINT*>(&labelOnBanner), 2);
  for (HWND child = GetWindow(banner, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    RECT place, overlap;
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, banner, reinterpret_cast<POINT*>(&place), 2);
    if (lstrcmpA(cls, kPictureClass) != 0 || !IsWindowVisible(child) ||
        !IntersectRect(&overlap, &place, &labelOnBanner))
      continue;
    PaintPicture(child, dc, POINT{place.left - labelOnBanner.left, place.top - labelOnBanner.top});
  }
}

LRESULT CALLBACK BannerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TrackData<Banner>(hwnd, msg);
  Banner* b = BannerOf(hwnd);
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, b->brush);
      return 1;
    }
    case WM_CTLCOLORSTATIC: {
      // The labels on the strip have no background of their own: white text
      // over whatever lies beneath them, the strip and the corner picture.
      HDC dc = reinterpret_cast<HDC>(wp);
      PaintBeneath(hwnd, reinterpret_cast<HWND>(lp), dc);
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Per-window data of the picture control.
struct Picture {
  IPicture* picture = nullptr;
  void Reset(IPicture* next) {
    if (picture) picture->Release();
    picture = next;
  }
  ~Picture() { Reset(nullptr); }
};

Picture* PictureOf(HWND hwnd) { return DataOf<Picture>(hwnd); }

// Paints the picture control's area, with its top-left corner at origin of dc.
void PaintPicture(HWND picture, HDC dc, POINT origin) {
  RECT rc;
  GetClientRect(picture, &rc);
  OffsetRect(&rc, origin.x, origin.y);
  // A picture with transparent parts (icons, GIFs) shows the strip through.
  HBRUSH back = CreateSolidBrush(BannerColour(GetParent(picture)));
  FillRect(dc, &rc, back);
  DeleteObject(back);
  const Picture* p = PictureOf(picture);
  if (IPicture* shown = p ? p->picture : nullptr) {
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    shown->get_Width(&w);
    shown->get_Height(&h);
    // IPicture's source rectangle runs bottom-up in HIMETRIC units.
    shown->Render(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, 0, h, w, -h, nullptr);
  }
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TrackData<Picture>(hwnd, msg);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers the whole control
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintPicture(hwnd, dc, POINT{0, 0});
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Reads a whole file into movable global memory, as a stream for the loader;
// null when the file cannot be read or is a bitmap cut short.
IStream* FileStream(const std::string& path, LONG* size) {
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER length{};
  IStream* stream = nullptr;
  // The loader takes a LONG size; pictures beyond that are not pictures we show.
  if (GetFileSizeEx(file, &length) && length.QuadPart > 0 && length.QuadPart < 0x7FFFFFFF) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length.QuadPart));
    void* data = mem ? GlobalLock(mem) : nullptr;
    DWORD read = 0;
    // A bitmap shorter than its headers say would be read past its end.
    const bool ok = data && ReadFile(file, data, static_cast<DWORD>(length.QuadPart), &read, nullptr) &&
                    read == static_cast<DWORD>(length.QuadPart) &&
                    pictureFile::BitmapFitsFile(static_cast<const unsigned char*>(data), read);
    if (data) GlobalUnlock(mem);
    if (ok && SUCCEEDED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
      *size = static_cast<LONG>(length.QuadPart);
      mem = nullptr;  // the stream owns it now
    }
    if (mem) GlobalFree(mem);
  }
  CloseHandle(file);
  return stream;
}

}  // namespace

void RegisterCommonClasses(HINSTANCE instance) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpfnWndProc = BannerProc;
  wc.lpszClassName = kBannerClass;
  RegisterClassExA(&wc);
  wc.lpfnWndProc = PictureProc;
  wc.lpszClassName = kPictureClass;
  RegisterClassExA(&wc);
}

void RegisterDialogClass(HINSTANCE instance, const char* name, WNDPROC proc) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_LAUNCHER));
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
  wc.lpszClassName = name;
  RegisterClassExA(&wc);  // fails harmlessly when already registered
}

void SetBannerColour(HWND banner, COLORREF colour) {
  Banner* b = BannerOf(banner);
  if (!b) return;
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  DeleteObject(b->brush);
  b->brush = brush;
  b->colour = colour;
  // The labels and the picture paint their background in the strip's colour.
  RedrawWindow(banner, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

COLORREF BannerColour(HWND banner) {
  Banner* b = BannerOf(banner);
  return b ? b->colour : RGB(128, 128, 128);
}

bool LoadPictureFile(HWND picture, const std::string& path) {
  Picture* p = PictureOf(picture);
  if (!p) return false;
  LONG size = 0;
  IStream* stream = FileStream(path, &size);
  IPicture* loaded = nullptr;
  const HRESULT hr = stream ? OleLoadPicture(stream, size, FALSE, IID_IPicture, reinterpret_cast<void**>(&loaded))
                            : E_FAIL;
  if (stream) stream->Release();
  if (FAILED(hr) || !loaded) return false;
  p->Reset(loaded);

  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  loaded->get_Width(&w);
  loaded->get_Height(&h);
  const Twips t;
  // HIMETRIC is 1/100 mm: 2540 to the inch.
  SetWindowPos(picture, nullptr, 0, 0, MulDiv(w, t.DpiX(), 2540), MulDiv(h, t.DpiY(), 2540),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The labels over the picture paint it too.
  RedrawWindow(GetParent(picture), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return true;
}

std::string WindowText(HWND hwnd) {
  const int n = GetWindowTextLengthA(hwnd);
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  const int got = GetWindowTextA(hwnd, buf.data(), n + 1);
  return std::string(buf.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

void CentreOnScreen(HWND hwnd, int clientW, int clientH) {
  RECT rc{0, 0, clientW, clientH};
  AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE)));
  const int w = rc.right - rc.left;
  const int h = rc.bottom - rc.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace launcher::ui
