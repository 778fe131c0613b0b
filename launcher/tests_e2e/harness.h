// Working a real launcher.exe from outside, as a player would.
//
// GameFolder is a fresh folder holding a copy of launcher.exe and whatever
// files a test writes beside it. Launcher starts that copy (from another
// current directory, so nothing can depend on it) and reads its controls
// across processes by their IDs. Everything here runs under Wine.
#pragma once

#include <windows.h>

#include <optional>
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
// recorder.exe were built), with a final backslash.
std::string ProgramFolder();

class GameFolder {
 public:
  GameFolder();  // a new empty folder with launcher.exe copied into it
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const std::string& Path() const { return path_; }  // ends in a backslash
  void Write(const std::string& name, const std::string& bytes) const;
  std::optional<std::string> Read(const std::string& name) const;
  void MakeFolder(const std::string& name) const;
  // Copies the recorder, which stands in for the game, to name.
  void PutRecorder(const std::string& name) const;
  // What the recorder at name wrote when it ran: its own path, its command
  // line and its current directory; empty when it did not run (waits up to
  // waitMs for it to appear).
  std::vector<std::string> Recorded(const std::string& name, DWORD waitMs) const;

 private:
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

 private:
  PROCESS_INFORMATION process_{};
  HANDLE job_ = nullptr;
  HWND main_ = nullptr;
};

// Twips to pixels at the screen's DPI, as the launcher converts them.
int TwipsX(int twips);
int TwipsY(int twips);

}  // namespace e2e
