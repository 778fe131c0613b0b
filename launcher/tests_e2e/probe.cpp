// probe.dll: measures the launcher's controls from inside its process (see
// probe.h). Loaded there by the test's WH_GETMESSAGE hook.
#include "probe.h"

#include <commctrl.h>

#include <string>

namespace {

using e2e::probe::Control;
using e2e::probe::Figures;

// Enumeration callbacks get one LPARAM, so this carries both the output block and the top-level
// window whose children are being measured.
struct Walk {
  Figures* figures;
  HWND root;
};

void Measure(HWND hwnd, HWND root, Control& c) {
  c.hwnd = hwnd;
  c.root = root;
  c.id = GetDlgCtrlID(hwnd);
  GetClassNameA(hwnd, c.cls, sizeof c.cls);
  c.style = GetWindowLongA(hwnd, GWL_STYLE);
  const int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  // The reported length may exceed what is copied, so the string is cut to the count
  // GetWindowTextA returns, which also drops the terminator.
  text.resize(static_cast<size_t>(GetWindowTextA(hwnd, &text[0], length + 1)));
  lstrcpynA(c.text, text.c_str(), sizeof c.text);
  GetWindowRect(hwnd, &c.place);
  MapWindowPoints(nullptr, root, reinterpret_cast<POINT*>(&c.place), 2);
  RECT client;
  GetClientRect(hwnd, &client);
  c.client = SIZE{client.right, client.bottom};

  HDC dc = GetDC(hwnd);
  // A null font means the control uses the system font: the DC keeps its default and font_height
  // stays 0.
  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  GetTextFaceA(dc, sizeof c.face, c.face);
  LOGFONTA lf{};
  if (font && GetObjectA(font, sizeof lf, &lf)) c.font_height = lf.lfHeight;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  c.line_height = tm.tmHeight;
  INT digit = 0;
  GetCharWidth32A(dc, '0', '0', &digit);
  c.digit_width = digit;
  const bool isStatic = lstrcmpiA(c.cls, "Static") == 0;
  // Elsewhere "&Save" measures as "Save", since DrawText takes the ampersand as an underline mark;
  // with SS_NOPREFIX it counts as a character.
  const UINT prefix = isStatic && (c.style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  RECT r{0, 0, 0, 0};
  if (!text.empty()) DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | prefix);
  c.text_size = SIZE{r.right - r.left, r.bottom - r.top};
  if (lstrcmpiA(c.cls, "Edit") == 0) {
    SendMessageA(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&c.format));
    // For "ab\r\ncde", start goes 0, 4, 9: "ab" and "cde" are measured, then 9 is past the length
    // 7 and the loop ends.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      SIZE s{0, 0};
      GetTextExtentPoint32A(dc, text.c_str() + start, static_cast<int>(end - start), &s);
      if (s.cx > c.widest_line) c.widest_line = s.cx;
      start = end + 2;
    }
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  if (lstrcmpiA(c.cls, "Button") == 0) {
    SIZE ideal{0, 0};
    if (SendMessageA(hwnd, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) c.ideal = ideal;
  }
}

BOOL CALLBACK EachChild(HWND hwnd, LPARAM lp) {
  auto* walk = reinterpret_cast<Walk*>(lp);
  Figures* f = walk->figures;
  // Controls beyond the array's capacity are skipped without notice, so count never exceeds it.
  if (f->count < static_cast<LONG>(sizeof f->controls / sizeof f->controls[0])) Measure(hwnd, walk->root, f->controls[f->count++]);
  return TRUE;
}

BOOL CALLBACK EachWindow(HWND hwnd, LPARAM lp) {
  // Only top-level windows are filtered by visibility; their hidden children are still measured.
  if (!IsWindowVisible(hwnd)) return TRUE;
  Walk walk{reinterpret_cast<Figures*>(lp), hwnd};
  EnumChildWindows(hwnd, EachChild, reinterpret_cast<LPARAM>(&walk));
  return TRUE;
}

void Report() {
  const std::string pid = std::to_string(GetCurrentProcessId());
  HANDLE memory = OpenFileMappingA(FILE_MAP_WRITE, FALSE, (e2e::probe::kMemory + pid).c_str());
  HANDLE done = OpenEventA(EVENT_MODIFY_STATE, FALSE, (e2e::probe::kDone + pid).c_str());
  if (memory && done) {
    if (auto* f = static_cast<Figures*>(MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, sizeof(Figures)))) {
      // Measure leaves fields such as ideal, format and widest_line untouched when they don't
      // apply, and widest_line grows from its old value, so each report must start from zeros.
      ZeroMemory(f, sizeof *f);
      EnumThreadWindows(GetCurrentThreadId(), EachWindow, reinterpret_cast<LPARAM>(f));
      UnmapViewOfFile(f);
      // Signalled only once the figures are complete; if opening or mapping fails, the event stays
      // unset.
      SetEvent(done);
    }
  }
  if (memory) CloseHandle(memory);
  if (done) CloseHandle(done);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wp, LPARAM lp) {
  static const UINT message = RegisterWindowMessageA(e2e::probe::kMessage);
  const MSG* msg = reinterpret_cast<const MSG*>(lp);
  // The hook also runs for messages peeked with PM_NOREMOVE; counting only removal avoids a second
  // report for the same message.
  if (code == HC_ACTION && wp == PM_REMOVE && msg->message == message) Report();
  return CallNextHookEx(nullptr, code, wp, lp);
}
