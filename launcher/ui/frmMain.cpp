#include "frmMain.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "../logic/fitLayout.h"
#include "../logic/hostpath.h"

#include "controlIds.h"
#include "frmAbout.h"

namespace launcher::ui {

namespace {

// Which window a control sits on: the main window itself, the banner strip,
// or the frame (a group box drawn on the main window; its controls are
// children of the main window placed relative to the frame).
enum class Container { Window, Banner, Frame };
enum class Font { Default, Heading };

struct ControlDesign {
  MainControl control;
  int id;
  Container container;
  const char* cls;
  const char* text;
  DWORD style;
  TwipsRect place;
  Font font;
};

constexpr TwipsRect kClient{0, 0, 5955, 2535};
constexpr TwipsRect kFrame{45, 645, 5865, 1395};

// Creation order is tab order. Each control that is not a radio button
// starts a group of its own, so the arrow keys move only among the three
// window modes. The frame comes last: it lies beneath the controls it frames.
const ControlDesign kControls[] = {
    {MainControl::picTop, ids::picTop, Container::Window, kBannerClass, "", 0, {0, 0, 5955, 600}, Font::Default},
    {MainControl::imgCorner, ids::imgCorner, Container::Banner, kPictureClass, "", WS_CLIPSIBLINGS,
     {60, 60, 525, 465}, Font::Default},
    {MainControl::lblProgName, ids::lblProgName, Container::Banner, "STATIC", "Ziv Program",
     SS_LEFT | SS_NOPREFIX | WS_CLIPSIBLINGS, {615, 15, 5190, 360}, Font::Heading},
    {MainControl::lblDetails, ids::lblDetails, Container::Banner, "STATIC", "Ziv Program",
     SS_LEFT | SS_NOPREFIX | WS_CLIPSIBLINGS, {630, 360, 5190, 360}, Font::Default},
    {MainControl::Option1, ids::Option1, Container::Frame, "BUTTON", "Full Screen Mode",
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, {120, 210, 1665, 240}, Font::Default},
    {MainControl::Option2, ids::Option2, Container::Frame, "BUTTON", "Scalable Window Mode", BS_AUTORADIOBUTTON,
     {120, 495, 2145, 240}, Font::Default},
    {MainControl::Option3, ids::Option3, Container::Frame, "BUTTON", "Static Window Mode", BS_AUTORADIOBUTTON,
     {120, 780, 2145, 240}, Font::Default},
    {MainControl::Label1, ids::Label1, Container::Frame, "STATIC", "Resolution:", SS_RIGHT | SS_NOPREFIX | WS_GROUP,
     {2535, 285, 810, 225}, Font::Default},
    {MainControl::cboRes, ids::cboRes, Container::Frame, "COMBOBOX", "",
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, {3405, 240, 2340, 315}, Font::Default},
    {MainControl::Label2, ids::Label2, Container::Frame, "STATIC", "Bits Per Pixel:",
     SS_RIGHT | SS_NOPREFIX | WS_GROUP, {2340, 660, 1005, 225}, Font::Default},
    {MainControl::cboBPP, ids::cboBPP, Container::Frame, "COMBOBOX", "",
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, {3405, 615, 2340, 315}, Font::Default},
    {MainControl::chkAddit, ids::chkAddit, Container::Frame, "BUTTON", "Additional Option",
     BS_3STATE | WS_TABSTOP | WS_GROUP, {120, 1080, 3105, 195}, Font::Default},
    {MainControl::chkRem, ids::chkRem, Container::Frame, "BUTTON", "Remember Selected Settings",
     BS_3STATE | WS_TABSTOP | WS_GROUP, {3300, 990, 2430, 195}, Font::Default},
    {MainControl::Command1, ids::Command1, Container::Window, "BUTTON", "About",
     BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, {60, 2115, 1380, 360}, Font::Default},
    {MainControl::Command2, ids::Command2, Container::Window, "BUTTON", "About Program",
     BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, {1515, 2115, 1425, 360}, Font::Default},
    {MainControl::Command4, ids::Command4, Container::Window, "BUTTON", "Launch Program",
     BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, {3015, 2115, 1410, 360}, Font::Default},
    {MainControl::Command3, ids::Command3, Container::Window, "BUTTON", "Quit",
     BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, {4500, 2115, 1395, 360}, Font::Default},
    {MainControl::fCentre, ids::fCentre, Container::Window, "BUTTON", "", BS_GROUPBOX | WS_GROUP, kFrame,
     Font::Default},
};

constexpr MainControl kOptions[] = {MainControl::Option1, MainControl::Option2, MainControl::Option3};

// The captions that are the window's own, which the layout makes room for
// (those from Launcher.INI get the room their boxes have).
constexpr MainControl kOwnCaptions[] = {MainControl::Option1,  MainControl::Option2,  MainControl::Option3,
                                        MainControl::Label1,   MainControl::Label2,   MainControl::chkRem,
                                        MainControl::Command1, MainControl::Command2, MainControl::Command4,
                                        MainControl::Command3};

// A caption's width on one line in the control's own font, as the control
// draws it (a label with SS_NOPREFIX shows "&" as it stands); its font's line
// height and digit width too.
struct TextMeasure {
  int width, lineHeight, digit;
};
TextMeasure MeasureText(HWND control, const std::string& text) {
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  char cls[16] = {};
  GetClassNameA(control, cls, sizeof cls);
  const bool label = lstrcmpiA(cls, "Static") == 0;
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | (label && (style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  INT digit = 0;
  GetCharWidth32A(dc, '0', '0', &digit);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {r.right - r.left, tm.tmHeight, digit};
}

// What a control's caption needs in the control's own font, in pixels: a
// label its text on one line; a check box or radio button its box (13
// pixels at 96 DPI), a gap of a digit's width (the controls leave half of it
// and a pixel or two), then its text and two pixels; a frame its text and an
// indent of 9 pixels at 96 DPI on each side (the border's corner and the gap
// around the text); a push button its text inside its three-dimensional
// frame and focus rectangle (4 pixels at 96 DPI on each side, 2 above and
// below).
fitLayout::Rect CaptionNeed(HWND control, const Twips& t, const std::string& text) {
  const TextMeasure m = MeasureText(control, text);
  char cls[16] = {};
  GetClassNameA(control, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0) return {0, 0, m.width, m.lineHeight};
  const LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
    return {0, 0, m.width + 2 * MulDiv(4, t.DpiX(), 96), m.lineHeight + 2 * MulDiv(2, t.DpiY(), 96)};
  if (type == BS_GROUPBOX) return {0, 0, m.width + 2 * MulDiv(9, t.DpiX(), 96), m.lineHeight};
  return {0, 0, MulDiv(13, t.DpiX(), 96) + m.digit + m.width + 2, m.lineHeight};
}

// text as it fits the control's width on one line: whole, or as long a
// start of it as leaves room for "..." after it. A character of two bytes
// is never split.
std::string FitWidth(HWND control, const Twips& t, const std::string& text) {
  RECT client;
  GetClientRect(control, &client);
  auto fits = [&](const std::string& caption) { return CaptionNeed(control, t, caption).Width() <= client.right; };
  if (fits(text)) return text;
  std::string kept;
  for (const char* p = text.c_str(); *p;) {
    const char* next = CharNextA(p);
    std::string longer = kept + std::string(p, next);
    if (!fits(longer + "...")) break;
    kept = std::move(longer);
    p = next;
  }
  return kept + "...";
}

bool IsOption(MainControl c) {
  return c == MainControl::Option1 || c == MainControl::Option2 || c == MainControl::Option3;
}

// As a path (hostpath.h): the folder's name may be one the ANSI code page
// cannot spell.
std::string ModulePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return PathFromWide(std::wstring(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

frmMain::frmMain(HINSTANCE instance)
    : instance_(instance),
      platform_([this] { return hwnd_; }, [this] { End(); }),
      logic_(*this, platform_) {}

frmMain::~frmMain() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (defaultFont_) DeleteObject(defaultFont_);
  if (headingFont_) DeleteObject(headingFont_);
}

bool frmMain::Open(int showCommand) {
  RegisterDialogClass(instance_, ids::kMainClass, DialogThunk<frmMain>);
  RegisterCommonClasses(instance_);

  // Fixed size: the controls keep their design places. No WS_CLIPCHILDREN:
  // the frame paints only its border, so the window must paint beneath it.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  hwnd_ = CreateWindowExA(WS_EX_CONTROLPARENT, ids::kMainClass, "Ziv Launcher V1.00", style, CW_USEDEFAULT,
                          CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance_, this);
  if (!hwnd_) return false;
  defaultFont_ = CreateDefaultFont();
  headingFont_ = CreatePointFont(twips_, "Arial", 15.75, true, VARIABLE_PITCH | FF_SWISS);
  CreateControls();

  logic_.Form_Load(ModulePath());

  CentreOnScreen(hwnd_, client_.cx, client_.cy);
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  if (HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE)) SetFocus(first);
  return true;
}

void frmMain::CreateControls() {
  const POINT frame{twips_.X(kFrame.left), twips_.Y(kFrame.top)};
  for (const ControlDesign& s : kControls) {
    HWND parent = s.container == Container::Banner ? Control(MainControl::picTop) : hwnd_;
    const POINT origin = s.container == Container::Frame ? frame : POINT{0, 0};
    HFONT font = s.font == Font::Heading ? headingFont_ : defaultFont_;
    // A drop-down list is created with the height of its open list; its
    // closed field takes the height of its font, as in any Windows dialog.
    TwipsRect place = s.place;
    if (s.control == MainControl::cboRes || s.control == MainControl::cboBPP) place.height *= 8;
    controls_[static_cast<size_t>(s.control)] =
        CreateChild(parent, twips_, s.cls, s.text, s.style, s.id, place, font, origin);
  }
  // The fixed frame belongs beneath everything it frames, and the corner
  // picture beneath the banner's labels, which paint it behind their text.
  SetWindowPos(Control(MainControl::fCentre), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(Control(MainControl::imgCorner), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  controls_[static_cast<size_t>(MainControl::frmMain)] = hwnd_;

  FitCaptions();

  // Design states: full screen selected, both check boxes checked.
  SetValue(MainControl::Option1, 1);
  SetValue(MainControl::chkAddit, Checked);
  SetValue(MainControl::chkRem, Checked);
  // Enter anywhere but on another button launches the game.
  SendMessageA(hwnd_, DM_SETDEFID, ids::Command4, 0);
}

// The design places, kept where the window's own captions fit them in the
// font in use; otherwise widened or scaled (fitLayout.h).
void frmMain::FitCaptions() {
  using fitLayout::Grow;
  const POINT frame{twips_.X(kFrame.left), twips_.Y(kFrame.top)};
  auto pixels = [&](const TwipsRect& r, POINT origin) {
    const int left = origin.x + twips_.X(r.left), top = origin.y + twips_.Y(r.top);
    return fitLayout::Rect{left, top, left + twips_.X(r.width), top + twips_.Y(r.height)};
  };
  const fitLayout::Rect client = pixels(kClient, {0, 0});
  const fitLayout::Rect banner = pixels(kControls[0].place, {0, 0});  // picTop, the first control
  // Controls of the frame stay clear of its border.
  fitLayout::Rect frameInside = pixels(kFrame, {0, 0});
  frameInside.left += 2;
  frameInside.right -= 2;
  std::vector<fitLayout::Box> boxes;
  for (const ControlDesign& s : kControls) {
    fitLayout::Box b;
    b.place = pixels(s.place, s.container == Container::Frame ? frame : POINT{0, 0});
    b.group = static_cast<int>(s.container);
    b.bounds = s.container == Container::Frame ? frameInside : s.container == Container::Banner ? banner : client;
    if (std::find(std::begin(kOwnCaptions), std::end(kOwnCaptions), s.control) != std::end(kOwnCaptions)) {
      const fitLayout::Rect need = CaptionNeed(Control(s.control), twips_, WindowText(Control(s.control)));
      b.needWidth = need.Width();
      b.needHeight = need.Height();
      // Push buttons stand in a row, so they widen only with the whole
      // layout; a right-aligned label stays against the list it names.
      const bool push = std::string(s.cls) == "BUTTON" && (s.style & BS_TYPEMASK) == BS_PUSHBUTTON;
      const bool right = std::string(s.cls) == "STATIC" && (s.style & SS_TYPEMASK) == SS_RIGHT;
      b.grow = push ? Grow::None : right ? Grow::Leftward : Grow::Rightward;
    }
    boxes.push_back(b);
  }
  const fitLayout::Fitted fitted = fitLayout::Fit(boxes, client);
  client_ = SIZE{fitted.client.Width(), fitted.client.Height()};
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (fitted.places[i] == boxes[i].place) continue;
    const ControlDesign& s = kControls[i];
    fitLayout::Rect r = fitted.places[i];
    if (s.container == Container::Banner) {  // placed inside the banner
      const fitLayout::Rect& b = fitted.places[0];
      r = {r.left - b.left, r.top - b.top, r.right - b.left, r.bottom - b.top};
    }
    // A drop-down list keeps the height of its open list.
    const bool list = s.control == MainControl::cboRes || s.control == MainControl::cboBPP;
    MoveWindow(Control(s.control), r.left, r.top, r.Width(), list ? r.Height() * 8 : r.Height(), FALSE);
  }
}

// The captions from Launcher.INI get the room their boxes have: a longer
// one ends with "..." inside its box, on one line (a label would wrap and
// lose its second line, a check box cut its text mid-word, a frame run its
// caption over its border). The window's caption is the system's to show.
void frmMain::SetCaption(MainControl c, const std::string& text) {
  HWND h = Control(c);
  if (!h) return;
  SetWindowTextA(h, c == MainControl::frmMain ? text.c_str() : FitWidth(h, twips_, text).c_str());
}

void frmMain::SetBackColour(MainControl c, std::uint32_t colorref) {
  if (c == MainControl::picTop) SetBannerColour(Control(c), colorref);
}

bool frmMain::LoadPicture(MainControl c, const std::string& path) {
  return c == MainControl::imgCorner && LoadPictureFile(Control(c), path);
}

bool frmMain::Enabled(MainControl c) const {
  HWND h = Control(c);
  return h && IsWindowEnabled(h);
}

void frmMain::SetEnabled(MainControl c, bool enabled) {
  if (HWND h = Control(c)) EnableWindow(h, enabled);
  if (IsOption(c)) UpdateRadioTabStop();
}

int frmMain::Value(MainControl c) const {
  HWND h = Control(c);
  if (!h) return 0;
  const LRESULT state = SendMessageA(h, BM_GETCHECK, 0, 0);
  if (IsOption(c)) return state == BST_CHECKED ? 1 : 0;
  return state == BST_INDETERMINATE ? Grayed : state == BST_CHECKED ? Checked : Unchecked;
}

void frmMain::SetValue(MainControl c, int value) {
  HWND h = Control(c);
  if (!h) return;
  if (IsOption(c)) {
    // The three window modes are one group: selecting one clears the others.
    if (value == 1)
      for (MainControl o : kOptions)
        SendMessageA(Control(o), BM_SETCHECK, o == c ? BST_CHECKED : BST_UNCHECKED, 0);
    else
      SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
    UpdateRadioTabStop();
    return;
  }
  const WPARAM state = value == Checked ? BST_CHECKED : value == Grayed ? BST_INDETERMINATE : BST_UNCHECKED;
  SendMessageA(h, BM_SETCHECK, state, 0);
}

void frmMain::AddItem(MainControl c, const std::string& text) {
  if (HWND h = Control(c)) SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int frmMain::ListCount(MainControl c) const {
  HWND h = Control(c);
  const LRESULT n = h ? SendMessageA(h, CB_GETCOUNT, 0, 0) : 0;
  return n == CB_ERR ? 0 : static_cast<int>(n);
}

int frmMain::ListIndex(MainControl c) const {
  HWND h = Control(c);
  return h ? static_cast<int>(SendMessageA(h, CB_GETCURSEL, 0, 0)) : -1;
}

void frmMain::SetListIndex(MainControl c, int index) {
  if (HWND h = Control(c)) SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string frmMain::ListText(MainControl c) const {
  HWND h = Control(c);
  const int index = ListIndex(c);
  if (!h || index < 0) return {};
  const LRESULT n = SendMessageA(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR) return {};
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  const LRESULT got = SendMessageA(h, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
  return got == CB_ERR ? std::string() : std::string(buf.data(), static_cast<size_t>(got));
}

// Tab reaches the radio group through one button: the selected one, or the
// first enabled one when none is selected or the selected one is disabled.
void frmMain::UpdateRadioTabStop() {
  HWND stop = nullptr;
  for (MainControl o : kOptions)
    if (IsWindowEnabled(Control(o)) && SendMessageA(Control(o), BM_GETCHECK, 0, 0) == BST_CHECKED) stop = Control(o);
  for (MainControl o : kOptions)
    if (!stop && IsWindowEnabled(Control(o))) stop = Control(o);
  for (MainControl o : kOptions) {
    HWND h = Control(o);
    LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
    style = h == stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrA(h, GWL_STYLE, style);
  }
}

void frmMain::End() {
  frmAbout::Discard();
  if (hwnd_) DestroyWindow(hwnd_);
}

void frmMain::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case ids::Command1:
      logic_.Command1_Click();
      break;
    case ids::Command2:
      frmAbout::Show(instance_, logic_.Run(), platform_);
      break;
    case ids::Command3:
    case IDCANCEL:  // Esc
      logic_.ExitProg();
      break;
    case ids::Command4:
      logic_.Command4_Click();
      break;
    case ids::chkAddit:
    case ids::chkRem: {
      // A click toggles between unchecked and checked; greyed is set only
      // from the settings, and a click on it unchecks.
      const MainControl c = id == ids::chkAddit ? MainControl::chkAddit : MainControl::chkRem;
      SetValue(c, Value(c) == Unchecked ? Checked : Unchecked);
      break;
    }
    case ids::Option1:
    case ids::Option2:
    case ids::Option3:
      UpdateRadioTabStop();
      break;
    default:
      break;
  }
}

LRESULT frmMain::Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_CLOSE:  // close box, system menu, Alt+F4: never refused
      logic_.ExitProg();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Themed buttons and labels draw on the window's face colour.
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    case WM_PRINTCLIENT: {
      // Themed controls ask for the background behind them this way.
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, GetSysColorBrush(COLOR_3DFACE));
      return 0;
    }
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wp) logic_.ExitProg();
      return 0;
    case WM_DESTROY:
      hwnd_ = nullptr;
      controls_.fill(nullptr);
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  return DefDlgProcA(hwnd, msg, wp, lp);
}

}  // namespace launcher::ui
