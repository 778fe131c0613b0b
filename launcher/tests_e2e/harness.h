// Working a real launcher.exe from outside, as a player would.
//
// GameFolder is a fresh folder holding a copy of launcher.exe and whatever
// files a test writes beside it. Launcher starts that copy (from another
// current directory, so nothing can depend on it) and reads its controls
// across processes by their IDs. Everything here runs under Wine.
#pragma once

#include <windows.h>

#include <optional>

#include "probe.h"
#include <string>
#include <vector>

namespace e2e {

// Polls cond until it holds, up to waitMs; its last answer. Clicks and keys
// are posted, and the launcher handles them in its own time.
template <typename F>
bool WaitFor(F cond, DWORD waitMs = 5000) {
  const DWORD start = GetTickCount();
  while (!cond()) {
    if (GetTickCount() - start > waitMs) return cond();
    Sleep(20);
  }
  return true;
}

// The folder of the running test program (where launcher.exe and
// recorder.exe were built, and the release's sample folder copied to
// sample\), with a final backslash.
std::string ProgramFolder();

// A whole file's bytes; empty when it cannot be read.
std::optional<std::string> ReadFileAt(const std::string& path);

// Text of a code page (CP_ACP, CP_UTF8) in UTF-16, and back.
std::wstring Wide(const std::string& text, UINT codePage);
std::string Narrow(const std::wstring& wide, UINT codePage);

// File names a test passes are ANSI text; the folder itself may have a name
// the ANSI code page cannot spell, so files are reached through the wide
// calls.
class GameFolder {
 public:
  // A new empty folder with launcher.exe copied into it; suffix ends its name.
  explicit GameFolder(const std::wstring& suffix = L"");
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  // Ends in a backslash; in the ANSI code page (what it lacks becomes "?").
  const std::string& Path() const { return path_; }
  const std::wstring& WidePath() const { return wide_; }
  std::wstring In(const std::string& name) const;  // the wide path of name in the folder
  void Write(const std::string& name, const std::string& bytes) const;
  std::optional<std::string> Read(const std::string& name) const;
  void MakeFolder(const std::string& name) const;
  // A Launcher.INI that names an About text, and that text.
  void WriteAboutText() const;
  // Copies the recorder, which stands in for the game, to name.
  void PutRecorder(const std::string& name) const;
  // What the recorder at name wrote when it ran: its own path, its command
  // line and its current directory in the ANSI code page, then its path and
  // current directory in UTF-8; empty when it did not run (waits up to
  // waitMs for it to appear).
  std::vector<std::string> Recorded(const std::string& name, DWORD waitMs) const;

 private:
  std::wstring wide_;
  std::string path_;
};

// A message box of the launcher.
struct MessageBoxSeen {
  HWND hwnd = nullptr;
  std::string caption;
  std::string text;
  // The icon it shows, as MessageBoxA names it (MB_ICONEXCLAMATION, ...);
  // 0 when it shows none of the system's four.
  UINT icon = 0;
};

class Launcher {
 public:
  // Starts launcher.exe in folder and waits for its main window.
  explicit Launcher(const GameFolder& folder);
  ~Launcher();  // ends the process if a test left it running
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  HWND Main() const { return main_; }
  // A control of the main window or of the About window, by its ID.
  HWND Control(int id) const;
  HWND About() const;  // the open About window, or null

  std::string Text(HWND hwnd) const;  // caption or text
  std::string Text(int id) const { return Text(Control(id)); }
  bool Enabled(int id) const;
  int Check(int id) const;  // BM_GETCHECK: 0, 1, 2
  std::vector<std::string> Items(int id) const;
  int Selected(int id) const;  // CB_GETCURSEL
  void Select(int id, int index) const;
  // Clicks a button as the mouse would; returns at once (a click may open a
  // modal message box).
  void Click(int id) const;
  // Brings a window of the launcher (the main window by default) to the
  // foreground; true once one of its controls has the focus.
  bool Activate(HWND window = nullptr) const;
  // Posts a key press (down and up) to the control that has the focus.
  void Press(UINT vk) const;
  HWND Focus() const;
  // Posts WM_CLOSE to a top-level window, as the close box does.
  void Close(HWND hwnd) const;

  // The next message box of the launcher, waiting up to waitMs.
  std::optional<MessageBoxSeen> WaitMessageBox(DWORD waitMs) const;
  void Dismiss(const MessageBoxSeen& box) const;  // OK
  HWND WaitAbout(DWORD waitMs) const;
  // Clicks "About Program" and waits for the About window.
  HWND OpenAbout(DWORD waitMs) const;
  // Waits for the launcher to end; false when it is still running.
  bool WaitExit(DWORD waitMs) const;
  // How many processes the launcher has started so far, whatever the shell
  // made of what it was handed (the game, a folder window, ...). Those still
  // running are ended when the Launcher goes.
  int ProcessesStarted() const;

  // Screen colour at a point of a control's client area.
  COLORREF Pixel(HWND hwnd, int x, int y) const;
  // Screen colours of a control's whole client area, row by row.
  struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  };
  Picture Pixels(HWND hwnd) const;
  // A control's place relative to its parent's client area, in pixels.
  RECT PlaceInParent(HWND hwnd) const;
  // Every control of the launcher's visible windows as measured inside the
  // launcher's process with its own font (probe.h).
  std::vector<probe::Control> Measure() const;

 private:
  PROCESS_INFORMATION process_{};
  HANDLE job_ = nullptr;
  HWND main_ = nullptr;
};

// Twips to pixels at the screen's DPI, as the launcher converts them.
int TwipsX(int twips);
int TwipsY(int twips);

// The main window's layout factors: its client area against its design size
// of 5955 by 2535 twips (1 where the captions fit the design; more where the
// launcher scaled the layout for them).
struct Scale {
  double x = 1, y = 1;
};
Scale LayoutScale(const Launcher& app);
// A design place (left, top, width, height in twips) of a control placed
// from the corner of a container at origin (twips) in the main window's
// client area, in pixels as the launcher lays it out at that scale.
RECT ScaledPlace(int left, int top, int width, int height, Scale s, POINT origin = {0, 0});

}  // namespace e2e
