// Win32 pieces shared by frmMain and frmAbout: twips at the display's DPI,
// fonts, the banner strip (picTop) and the corner picture (imgCorner).
//
// Everything here runs on the launcher's one user-interface thread.
#pragma once

#include <windows.h>

#include <string>

namespace launcher::ui {

// The design places are in twips (1/1440 inch). The program is DPI aware, so
// converting with the display's real DPI keeps the windows at their physical
// size on a high-DPI screen.
class Twips {
 public:
  Twips();  // reads the DPI of the screen
  int X(int twips) const { return MulDiv(twips, dpiX_, 1440); }
  int Y(int twips) const { return MulDiv(twips, dpiY_, 1440); }
  int FromX(int px) const { return MulDiv(px, 1440, dpiX_); }
  int FromY(int px) const { return MulDiv(px, 1440, dpiY_); }
  int DpiY() const { return dpiY_; }
  int DpiX() const { return dpiX_; }

 private:
  int dpiX_;
  int dpiY_;
};

// A place in twips, relative to the control that contains it.
struct TwipsRect {
  int left, top, width, height;
};

// Creates a child control at a place in twips inside parent; origin (in
// pixels) is the place of the control's container when that is not parent
// itself but a frame drawn on it.
HWND CreateChild(HWND parent, const Twips& t, const char* cls, const char* text, DWORD style, int id,
                 const TwipsRect& r, HFONT font, POINT origin = {0, 0}, DWORD exStyle = 0);

// Font of the given face and point size (e.g. 15.75) at the display's DPI.
// pitchAndFamily (FF_SWISS, FIXED_PITCH | FF_MODERN, ...) guides the choice
// of a substitute on a system without that face.
HFONT CreatePointFont(const Twips& t, const char* face, double points, bool bold, BYTE pitchAndFamily);
// The system's message font, the default for controls without a named font.
HFONT CreateDefaultFont();

// Registers the two window classes below (once per process).
void RegisterCommonClasses(HINSTANCE instance);

// picTop: a plain strip in a background colour (design: red, green and blue
// 128) that holds labels drawn in white without a background of their own:
// the strip and its pictures show around their text. Its pictures lie below
// its labels and clip their siblings (WS_CLIPSIBLINGS).
constexpr const char* kBannerClass = "LauncherBanner";
// Sets the strip's background colour (a COLORREF) and repaints it.
void SetBannerColour(HWND banner, COLORREF colour);
COLORREF BannerColour(HWND banner);

// imgCorner: shows a picture at its own size, loaded with the platform's
// standard picture loader (bitmap, icon, cursor, GIF, JPEG, metafile). Empty
// at design.
constexpr const char* kPictureClass = "LauncherPicture";
// Loads the file into the picture control; on success the control takes the
// picture's own size. False, and the control left empty, when the file is
// missing or not a picture, or is a bitmap shorter than its own headers say.
bool LoadPictureFile(HWND picture, const std::string& path);

// Registers a top-level window class run by the dialog manager (a dialog's
// extra bytes): Tab and the arrow keys move the focus, Enter and Space press
// the focused button, Esc arrives as IDCANCEL. Carries the launcher's icon.
void RegisterDialogClass(HINSTANCE instance, const char* name, WNDPROC proc);

// Window procedure for a window run by an object of class T, which the
// window's creation parameter points to: T::Handle(hwnd, msg, wp, lp) gets
// every message from WM_NCCREATE to WM_NCDESTROY; T::hwnd_ is set first.
template <typename T>
LRESULT CALLBACK DialogThunk(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (msg == WM_NCDESTROY) SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  return self ? self->Handle(hwnd, msg, wp, lp) : DefDlgProcA(hwnd, msg, wp, lp);
}

// Text of a window as an ANSI string.
std::string WindowText(HWND hwnd);

// Centres a top-level window whose client area is clientW x clientH pixels
// on the screen and sizes it to that.
void CentreOnScreen(HWND hwnd, int clientW, int clientH);

}  // namespace launcher::ui
