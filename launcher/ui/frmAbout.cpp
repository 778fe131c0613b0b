#include "frmAbout.h"

#include <algorithm>

#include "controlIds.h"

namespace launcher::ui {

namespace {

constexpr TwipsRect kClient{0, 0, 7680, 5145};
constexpr TwipsRect kPicTop{0, 0, 7680, 390};

frmAbout* g_current = nullptr;  // the one open About window

}  // namespace

HWND frmAbout::Current() { return g_current ? g_current->hwnd_ : nullptr; }

void frmAbout::Discard() {
  if (g_current && g_current->hwnd_) DestroyWindow(g_current->hwnd_);
}

void frmAbout::Show(HINSTANCE instance, const varMod::RunValues& run, Platform& platform) {
  if (HWND open = Current()) {
    if (IsIconic(open)) ShowWindow(open, SW_RESTORE);
    SetForegroundWindow(open);
    BringWindowToTop(open);
    return;
  }
  auto* about = new frmAbout(platform);
  if (!about->Create(instance)) {
    if (about->hwnd_) DestroyWindow(about->hwnd_);
    delete about;
    return;
  }
  // From here on the window owns the object and frees it when it is destroyed.
  about->ownedByWindow_ = true;
  g_current = about;
  const HWND hwnd = about->hwnd_;
  about->logic_.Form_Load(run);
  // The load sequence may have shown a message box, and the launcher may have
  // ended meanwhile (the session ending); otherwise the window opens anyway.
  if (g_current != about || !IsWindow(hwnd)) return;
  // Sizing it runs the layout for the first showing.
  CentreOnScreen(hwnd, about->twips_.X(kClient.width), about->twips_.Y(kClient.height));
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(about->cmdClose_);
}

frmAbout::~frmAbout() {
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(defaultFont_), static_cast<HGDIOBJ>(headingFont_),
                    static_cast<HGDIOBJ>(textFont_), static_cast<HGDIOBJ>(textBack_)})
    if (o) DeleteObject(o);
}

bool frmAbout::Create(HINSTANCE instance) {
  RegisterCommonClasses(instance);
  RegisterDialogClass(instance, ids::kAboutClass, DialogThunk<frmAbout>);

  hwnd_ = CreateWindowExA(WS_EX_CONTROLPARENT, ids::kAboutClass, "About: ", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                          CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, this);
  if (!hwnd_) return false;
  defaultFont_ = CreateDefaultFont();
  headingFont_ = CreatePointFont(twips_, "Arial", 15.75, true, VARIABLE_PITCH | FF_SWISS);
  textFont_ = CreatePointFont(twips_, "Courier New", 9.75, false, FIXED_PITCH | FF_MODERN);
  textBack_ = CreateSolidBrush(GetSysColor(COLOR_WINDOW));

  picTop_ = CreateChild(hwnd_, twips_, kBannerClass, "", 0, ids::aboutPicTop, kPicTop, nullptr);
  lblAbout_ = CreateChild(picTop_, twips_, "STATIC", "About: ", SS_LEFT | SS_NOPREFIX, ids::lblAbout,
                          {75, 15, 4500, 360}, headingFont_);
  txtMain_ = CreateChild(hwnd_, twips_, "EDIT", "",
                         ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY | WS_VSCROLL | WS_HSCROLL |
                             WS_TABSTOP | WS_GROUP,
                         ids::txtMain, {0, 420, 4665, 2475}, textFont_, {0, 0}, WS_EX_CLIENTEDGE);
  SendMessageA(txtMain_, EM_SETLIMITTEXT, 0, 0);
  cmdClose_ = CreateChild(hwnd_, twips_, "BUTTON", "Close About Window", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
                          ids::cmdClose, {15, 2940, 4650, 345}, defaultFont_);
  SendMessageA(hwnd_, DM_SETDEFID, ids::cmdClose, 0);
  return picTop_ && lblAbout_ && txtMain_ && cmdClose_;
}

HWND frmAbout::Control(AboutControl c) const {
  switch (c) {
    case AboutControl::frmAbout:
      return hwnd_;
    case AboutControl::picTop:
      return picTop_;
    case AboutControl::lblAbout:
      return lblAbout_;
    case AboutControl::txtMain:
      return txtMain_;
    case AboutControl::cmdClose:
      return cmdClose_;
  }
  return nullptr;
}

void frmAbout::SetCaption(AboutControl c, const std::string& text) {
  if (HWND h = Control(c)) SetWindowTextA(h, text.c_str());
}

void frmAbout::SetBackColour(AboutControl c, std::uint32_t colorref) {
  if (c == AboutControl::picTop) SetBannerColour(picTop_, colorref);
}

void frmAbout::SetText(AboutControl c, const std::string& text) {
  if (c == AboutControl::txtMain) SetWindowTextA(txtMain_, text.c_str());
}

void frmAbout::Move(AboutControl c, int left, int top, int width, int height) {
  HWND h = Control(c);
  if (!h || h == hwnd_) return;
  // A window narrower than the button's margin would give a negative width:
  // the control then shrinks to nothing.
  MoveWindow(h, twips_.X(left), twips_.Y(top), twips_.X(std::max(width, 0)), twips_.Y(std::max(height, 0)), TRUE);
}

LRESULT frmAbout::Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE: {
      // Minimising reports a client area of nothing; the layout waits for
      // the window to come back.
      if (wp == SIZE_MINIMIZED || !txtMain_) break;
      const int w = LOWORD(lp);
      const int h = HIWORD(lp);
      // The banner follows the window's width.
      MoveWindow(picTop_, 0, 0, w, twips_.Y(kPicTop.height), TRUE);
      logic_.Form_Resize(twips_.FromX(w), twips_.FromY(h));
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // The read-only text area keeps the look of an ordinary text area.
      if (reinterpret_cast<HWND>(lp) == txtMain_) {
        SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(textBack_);
      }
      break;
    case WM_COMMAND:
      if ((LOWORD(wp) == ids::cmdClose && HIWORD(wp) == BN_CLICKED) || LOWORD(wp) == IDCANCEL) {
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_NCDESTROY: {
      const LRESULT r = DefDlgProcA(hwnd, msg, wp, lp);
      hwnd_ = nullptr;
      if (g_current == this) g_current = nullptr;
      if (ownedByWindow_) delete this;
      return r;
    }
    default:
      break;
  }
  return DefDlgProcA(hwnd, msg, wp, lp);
}

}  // namespace launcher::ui
