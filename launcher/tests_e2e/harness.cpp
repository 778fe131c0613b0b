#include "harness.h"

#include <shellapi.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "../ui/controlIds.h"

namespace e2e {

namespace {

// The number is the calling thread's last error at the time of the throw, so it tells most when
// this directly follows the failed call.
void Fail(const std::string& what) { throw std::runtime_error(what + " (error " + std::to_string(GetLastError()) + ")"); }

std::string ClassOf(HWND hwnd) {
  char cls[64] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  return cls;
}

DWORD ProcessOf(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return pid;
}

struct TopLevelQuery {
  DWORD pid;
  const char* cls;
  HWND found;
};

// Returning FALSE ends the enumeration, so the first match wins. Hidden windows are passed over: a
// window counts as found only once it is shown.
BOOL CALLBACK MatchTopLevel(HWND hwnd, LPARAM lp) {
  auto* q = reinterpret_cast<TopLevelQuery*>(lp);
  if (ProcessOf(hwnd) == q->pid && IsWindowVisible(hwnd) && ClassOf(hwnd) == q->cls) {
    q->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// A visible top-level window of process pid with class cls.
HWND FindTopLevel(DWORD pid, const char* cls) {
  TopLevelQuery q{pid, cls, nullptr};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

struct ChildQuery {
  int id;
  HWND found;
};

// EnumChildWindows also descends into nested children, so a control inside a container is found
// too. With a repeated ID the first one met is taken.
BOOL CALLBACK MatchChild(HWND hwnd, LPARAM lp) {
  auto* q = reinterpret_cast<ChildQuery*>(lp);
  if (GetDlgCtrlID(hwnd) == q->id) {
    q->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The descendant of root with the given control ID.
HWND FindDescendant(HWND root, int id) {
  ChildQuery q{id, nullptr};
  EnumChildWindows(root, MatchChild, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

// Returns the first result that tests true, or whatever a last try gives once the time is up, so
// the caller sees a null or empty result on timeout. The unsigned subtraction survives the tick
// counter's wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
template <typename F>
auto Poll(DWORD waitMs, F f) -> decltype(f()) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (auto r = f()) return r;
    if (GetTickCount() - start > waitMs) return f();
    Sleep(20);
  }
}

int Dpi(int index) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, index);
  ReleaseDC(nullptr, screen);
  return dpi;
}

void RemoveTree(const std::wstring& path) {
  // SHFileOperation wants a double-zero-terminated list.
  std::wstring from = path;
  if (!from.empty() && from.back() == L'\\') from.pop_back();
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  SHFileOperationW(&op);
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(f);
  return bytes;
}

}  // namespace

// The test measures in real pixels, as the DPI-aware launcher draws.
const bool kDpiAware = SetProcessDPIAware() != 0;

// A twip is 1/1440 inch: at 96 DPI 15 twips make one pixel, so 7680 gives 512. MulDiv rounds to
// the nearest pixel instead of cutting off.
int TwipsX(int twips) { return MulDiv(twips, Dpi(LOGPIXELSX), 1440); }
int TwipsY(int twips) { return MulDiv(twips, Dpi(LOGPIXELSY), 1440); }

// How far the main window's client area is from 5955 by 2535 twips, for each axis on its own. At
// 96 DPI that base is 397 by 169 pixels, so a client width of 794 gives x = 2.0.
Scale LayoutScale(const Launcher& app) {
  RECT client;
  GetClientRect(app.Main(), &client);
  return {static_cast<double>(client.right) / TwipsX(5955), static_cast<double>(client.bottom) / TwipsY(2535)};
}

// Scales the edges and not the size, so neighbours that share an edge round to the same pixel. At
// 96 DPI with scale 1.5, left 15 and width 150 become pixel edges 1 and 11, then 2 and 17: the
// width is 15, whatever 10 * 1.5 would round to elsewhere.
RECT ScaledPlace(int left, int top, int width, int height, Scale s, POINT origin) {
  auto scaled = [](int v, double f) { return static_cast<int>(std::lround(v * f)); };
  const int x = TwipsX(origin.x) + TwipsX(left), y = TwipsY(origin.y) + TwipsY(top);
  return {scaled(x, s.x), scaled(y, s.y), scaled(x + TwipsX(width), s.x), scaled(y + TwipsY(height), s.y)};
}

// The folder of the running test program, with its closing backslash, so file names can be
// appended directly.
std::string ProgramFolder() {
  char buf[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  std::string path(buf, n);
  return path.substr(0, path.rfind('\\') + 1);
}

std::wstring Wide(const std::string& text, UINT codePage) {
  std::wstring wide(text.size(), L'\0');
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                    static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(n > 0 ? n : 0));
  return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], n, nullptr, nullptr);
  return text;
}

GameFolder::GameFolder(const std::wstring& suffix) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static int serial = 0;
  for (int attempt = 0; attempt < 1000 && wide_.empty(); ++attempt) {
    const std::wstring p = std::wstring(temp) + L"launcher-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(++serial) + suffix + L"\\";
    if (CreateDirectoryW(p.c_str(), nullptr)) wide_ = p;
  }
  if (wide_.empty()) Fail("cannot make a game folder");
  path_ = Narrow(wide_, CP_ACP);
  if (!CopyFileW(Wide(ProgramFolder() + "launcher.exe", CP_ACP).c_str(), In("launcher.exe").c_str(), FALSE))
    Fail("cannot copy launcher.exe");
}

std::wstring GameFolder::In(const std::string& name) const { return wide_ + Wide(name, CP_ACP); }

GameFolder::~GameFolder() { RemoveTree(wide_); }

void GameFolder::Write(const std::string& name, const std::string& bytes) const {
  HANDLE f = CreateFileW(In(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) Fail("cannot write " + name);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  if (written != bytes.size()) Fail("short write of " + name);
}

std::optional<std::string> GameFolder::Read(const std::string& name) const { return ReadWholeFile(In(name)); }

std::optional<std::string> ReadFileAt(const std::string& path) { return ReadWholeFile(Wide(path, CP_ACP)); }

// The least the About window needs to open without its message box about missing text.
void GameFolder::WriteAboutText() const {
  Write("Launcher.INI", "[Details]\r\nAbout=readme.txt\r\n");
  Write("readme.txt", "text\r\n");
}

void GameFolder::MakeFolder(const std::string& name) const {
  if (!CreateDirectoryW(In(name).c_str(), nullptr)) Fail("cannot make folder " + name);
}

void GameFolder::PutRecorder(const std::string& name) const {
  if (!CopyFileW(Wide(ProgramFolder() + "recorder.exe", CP_ACP).c_str(), In(name).c_str(), FALSE))
    Fail("cannot copy recorder.exe to " + name);
}

// Reads name + ".txt", so "game.exe" leads to "game.exe.txt", and waits until its writer has
// closed it. Only lines ended by CR LF count: "a\r\nb\r\nc" gives a and b. No file in time gives
// the same empty list as a file without a full line.
std::vector<std::string> GameFolder::Recorded(const std::string& name, DWORD waitMs) const {
  const std::optional<std::string> text =
      Poll(waitMs, [&] { return Read(name + ".txt"); });
  std::vector<std::string> lines;
  if (!text) return lines;
  size_t start = 0;
  for (size_t end; (end = text->find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text->substr(start, end - start));
  return lines;
}

Launcher::Launcher(const GameFolder& folder) {
  // The desktop's window, and under Wine the desktop process that keeps it,
  // must be there before the launcher starts: a GUI program that finds none
  // starts that process itself, which then joins the launcher's job (counted
  // by ProcessesStarted, killed with the job). Wine ends the desktop process
  // a second after the last program on the desktop ends, so a launcher
  // started then would start it again; asked here, the test program starts
  // it, and keeps it while it runs.
  GetDesktopWindow();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring command = L"\"" + folder.In("launcher.exe") + L"\"";
  // Started from the test's own folder: the launcher must find its files
  // through its own path, never through the current directory.
  const std::wstring cwd = Wide(ProgramFolder(), CP_ACP);
  // In a job of its own, which every process it starts joins: the job counts
  // them, and closing it ends any that are still running (a folder window the
  // shell opened, say), so none outlives the test.
  job_ = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job_ || !SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits))
    Fail("cannot make a job for launcher.exe");
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, cwd.c_str(), &si,
                      &process_))
    Fail("cannot start launcher.exe");
  if (!AssignProcessToJobObject(job_, process_.hProcess)) {
    TerminateProcess(process_.hProcess, 99);
    Fail("cannot put launcher.exe in its job");
  }
  ResumeThread(process_.hThread);
  WaitForInputIdle(process_.hProcess, 10000);
  main_ = Poll(15000, [&] { return FindTopLevel(process_.dwProcessId, "frmMain"); });
  if (!main_) {
    // The destructor does not run for a half-made object: end it here.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    CloseHandle(job_);
    Fail("launcher.exe showed no main window (exit code " + std::to_string(code) + ")");
  }
}

bool Launcher::Activate(HWND window) const {
  // Other tests' programs share the virtual screen and may hold the
  // foreground; keys go to the active window's focus.
  if (!window) window = main_;
  SetForegroundWindow(window);
  // Asking for the foreground does not prove it was granted. Keys are only worth sending once the
  // focus lies inside this window, so false means that this did not happen in time.
  return WaitFor([&] { return Focus() != nullptr && GetAncestor(Focus(), GA_ROOT) == window; });
}

// Waits for the terminated process to be really gone, because its files stay locked until then and
// the game folder is removed next. Closing the job handle last ends whatever the launcher had
// started.
Launcher::~Launcher() {
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
  CloseHandle(job_);
}

int Launcher::ProcessesStarted() const {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr))
    Fail("cannot read the launcher's job");
  // TotalProcesses also counts processes that have already ended, so a short-lived one is not
  // missed. The launcher itself is taken off: 3 in the job means it started 2.
  return static_cast<int>(info.TotalProcesses) - 1;
}

HWND Launcher::About() const { return FindTopLevel(process_.dwProcessId, "frmAbout"); }

// The main window is searched first, so an ID used in both windows means the main window's
// control. The About window is searched only while visible.
HWND Launcher::Control(int id) const {
  if (HWND h = FindDescendant(main_, id)) return h;
  if (HWND about = About()) return FindDescendant(about, id);
  return nullptr;
}

std::string Launcher::Text(HWND hwnd) const {
  // WM_GETTEXT is marshalled across processes; GetWindowText is not for
  // child windows.
  const LRESULT n = SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // One byte more for the closing zero, which the returned count leaves out: "abc" needs 4 bytes
  // and reports 3. The final resize trusts that count, as the announced length may be larger than
  // the text.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  const LRESULT got = SendMessageA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(got));
  return text;
}

bool Launcher::Enabled(int id) const { return IsWindowEnabled(Control(id)) != 0; }

int Launcher::Check(int id) const { return static_cast<int>(SendMessageA(Control(id), BM_GETCHECK, 0, 0)); }

std::vector<std::string> Launcher::Items(int id) const {
  HWND h = Control(id);
  std::vector<std::string> items;
  // A control that is no combo box gives 0 or CB_ERR (-1), and in both cases the loop does not run
  // and the list is empty.
  const LRESULT count = SendMessageA(h, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // The ANSI CB_GETLBTEXT brings only the first character across processes
    // under Wine; the wide one brings the whole entry.
    const LRESULT n = SendMessageW(h, CB_GETLBTEXTLEN, i, 0);
    std::wstring wide(static_cast<size_t>(n) + 1, L'\0');
    const LRESULT got = SendMessageW(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&wide[0]));
    wide.resize(got > 0 ? static_cast<size_t>(got) : 0);
    // Two bytes for each UTF-16 unit are enough for a single-byte or double-byte code page. An
    // empty entry converts to 0 bytes and stays an empty string.
    std::string text(wide.size() * 2 + 1, '\0');
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), &text[0],
                                          static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(static_cast<size_t>(bytes > 0 ? bytes : 0));
    items.push_back(text);
  }
  return items;
}

// Gives CB_ERR (-1) when no entry is selected.
int Launcher::Selected(int id) const { return static_cast<int>(SendMessageA(Control(id), CB_GETCURSEL, 0, 0)); }

// CB_SETCURSEL does not make the combo box send CBN_SELCHANGE, so the launcher is not told of the
// change as it would be for a user's choice.
void Launcher::Select(int id, int index) const { SendMessageA(Control(id), CB_SETCURSEL, index, 0); }

// Posted, because a click that opens a message box would keep a sent message from returning until
// the box is closed.
void Launcher::Click(int id) const { PostMessageA(Control(id), BM_CLICK, 0, 0); }

// GetFocus only knows the caller's own thread, so the launcher's first thread is asked about
// instead. Null when no window there has the focus.
HWND Launcher::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(process_.dwThreadId, &info) ? info.hwndFocus : nullptr;
}

void Launcher::Press(UINT vk) const {
  HWND target = Focus();
  if (!target) target = main_;
  const UINT scan = MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
  PostMessageA(target, WM_KEYDOWN, vk, 1 | (scan << 16));
  // The low word is the repeat count and the scan code starts at bit 16; a release also sets bits
  // 30 (key was down) and 31 (going up). Esc, scan code 1, gives 0x00010001 and then 0xC0010001.
  PostMessageA(target, WM_KEYUP, vk, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

void Launcher::Close(HWND hwnd) const { PostMessageA(hwnd, WM_CLOSE, 0, 0); }

namespace {

// The message box's icon control: a static control showing an icon.
HWND IconControl(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[16] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        IsWindowVisible(child))
      return child;
  }
  return nullptr;
}

// Which of the system's message box icons the box shows: its icon control's
// pixels on the screen against each icon drawn here the same size on the
// same background.
UINT IconShown(const Launcher& app, HWND box) {
  HWND icon = IconControl(box);
  if (!icon) return 0;
  const Launcher::Picture picture = app.Pixels(icon);
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0) return 0;
  const std::vector<COLORREF>& shown = picture.pixels;
  const COLORREF background = shown[0];  // the system icons leave their corners clear
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);

  const struct {
    UINT flag;
    LPCSTR id;
  } candidates[] = {{MB_ICONHAND, IDI_HAND}, {MB_ICONQUESTION, IDI_QUESTION},
                    {MB_ICONEXCLAMATION, IDI_EXCLAMATION}, {MB_ICONASTERISK, IDI_ASTERISK}};
  UINT best = 0;
  // The limit a candidate has to stay below: for 32 by 32 pixels 1024 / 20 + 1 = 52, so at most 51
  // may differ. Each better match lowers it, which leaves the closest icon at the end.
  size_t bestMismatches = static_cast<size_t>(w) * static_cast<size_t>(h) / 20 + 1;  // within 5%
  for (const auto& c : candidates) {
    // The same bitmap serves all candidates, so the previous icon has to be painted over first.
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, w, h};
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    DrawIconEx(mem, 0, 0, LoadIconA(nullptr, c.id), w, h, 0, nullptr, DI_NORMAL);
    size_t mismatches = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF a = GetPixel(mem, x, y), b = shown[static_cast<size_t>(y * w + x)];
        // A difference of up to 24 in each colour channel still counts as equal, which allows for
        // small drawing differences.
        if (abs(GetRValue(a) - GetRValue(b)) > 24 || abs(GetGValue(a) - GetGValue(b)) > 24 ||
            abs(GetBValue(a) - GetBValue(b)) > 24)
          ++mismatches;
      }
    if (mismatches < bestMismatches) {
      bestMismatches = mismatches;
      best = c.flag;
    }
  }
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return best;
}

}  // namespace

std::optional<MessageBoxSeen> Launcher::WaitMessageBox(DWORD waitMs) const {
  // #32770 is the system's class for dialogs, so any visible dialog of the launcher matches, not
  // just a message box. A test that expects none spends the whole waiting time here.
  HWND box = Poll(waitMs, [&] { return FindTopLevel(process_.dwProcessId, "#32770"); });
  if (!box) return std::nullopt;
  // The text is the static control 0xFFFF.
  return MessageBoxSeen{box, Text(box), Text(GetDlgItem(box, 0xFFFF)), IconShown(*this, box)};
}

void Launcher::Dismiss(const MessageBoxSeen& box) const {
  // The message a click on OK would send to the box. The wait keeps the next WaitMessageBox from
  // finding this same box again; running out of time is not reported.
  PostMessageA(box.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  Poll(5000, [&] { return !IsWindow(box.hwnd); });
}

HWND Launcher::WaitAbout(DWORD waitMs) const { return Poll(waitMs, [&] { return About(); }); }

// If the About window is already open, this returns that window. Null means none became visible in
// time, for example because a message box came first.
HWND Launcher::OpenAbout(DWORD waitMs) const {
  Click(launcher::ids::Command2);
  return WaitAbout(waitMs);
}

// A wait of 0 just asks whether the process has ended by now.
bool Launcher::WaitExit(DWORD waitMs) const { return WaitForSingleObject(process_.hProcess, waitMs) == WAIT_OBJECT_0; }

// Takes client coordinates in pixels, not twips, and reads the screen itself, so the result is
// what a user would see there.
COLORREF Launcher::Pixel(HWND hwnd, int x, int y) const {
  // Other tests' windows may share the virtual screen: keep the launcher's
  // window on top while its pixel is read, and let it finish painting.
  HWND top = GetAncestor(hwnd, GA_ROOT);
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // An empty message that is sent returns only after the window's thread has handled it, so work
  // already under way there is finished first.
  SendMessageA(hwnd, WM_NULL, 0, 0);
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return c;
}

// Rows follow each other from the top: pixel (x, y) is at y * width + x, so (3, 2) in a width of
// 32 is entry 67. A window without a client area gives an empty picture of size 0.
Launcher::Picture Launcher::Pixels(HWND hwnd) const {
  Picture picture;
  RECT rc;
  if (!GetClientRect(hwnd, &rc) || rc.right <= 0 || rc.bottom <= 0) return picture;
  picture.width = rc.right;
  picture.height = rc.bottom;
  // Reading one pixel lets the window finish painting; the rest comes in one
  // copy while its window is kept on top.
  Pixel(hwnd, 0, 0);
  HWND top = GetAncestor(hwnd, GA_ROOT);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, picture.width, picture.height);
  HGDIOBJ old = SelectObject(mem, bmp);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  BitBlt(mem, 0, 0, picture.width, picture.height, screen, origin.x, origin.y, SRCCOPY);
  SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) picture.pixels[static_cast<size_t>(y * picture.width + x)] = GetPixel(mem, x, y);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return picture;
}

// Has probe.dll measure the controls inside the launcher's own process and hands the figures back
// through shared memory. The process ID in the names of the memory and the event keeps launchers
// running at the same time apart.
std::vector<probe::Control> Launcher::Measure() const {
  const std::string pid = std::to_string(process_.dwProcessId);
  HANDLE memory = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(probe::Figures),
                                     (probe::kMemory + pid).c_str());
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, (probe::kDone + pid).c_str());
  HMODULE dll = LoadLibraryA((ProgramFolder() + "probe.dll").c_str());
  auto hookProc = dll ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(dll, probe::kHook))) : nullptr;
  // This kind of hook runs in the launcher's thread when it takes a message from its queue. The
  // request below therefore has to be posted; a sent message would bypass the hook.
  HHOOK hook = hookProc ? SetWindowsHookExA(WH_GETMESSAGE, hookProc, dll, process_.dwThreadId) : nullptr;
  std::vector<probe::Control> controls;
  if (memory && done && hook) {
    PostMessageA(main_, RegisterWindowMessageA(probe::kMessage), 0, 0);
    // The memory is read only after the event is set, so half-written figures are not picked up.
    // The controls are copied out before the view is unmapped.
    if (WaitForSingleObject(done, 10000) == WAIT_OBJECT_0) {
      if (auto* f = static_cast<const probe::Figures*>(MapViewOfFile(memory, FILE_MAP_READ, 0, 0, 0))) {
        controls.assign(f->controls, f->controls + f->count);
        UnmapViewOfFile(f);
      }
    }
  }
  // Runs whether or not the measuring worked, and the check for an empty result comes after it, so
  // throwing leaves no hook or handle behind.
  if (hook) UnhookWindowsHookEx(hook);
  if (dll) FreeLibrary(dll);
  if (done) CloseHandle(done);
  if (memory) CloseHandle(memory);
  if (controls.empty()) Fail("the probe measured nothing in launcher.exe");
  return controls;
}

RECT Launcher::PlaceInParent(HWND hwnd) const {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  HWND parent = GetParent(hwnd);
  // The two points are the rectangle's corners, moved from screen to parent coordinates: left 110
  // under a parent whose client area starts at 100 gives 10.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

}  // namespace e2e
