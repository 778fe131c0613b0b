// Doubles of the launcher's windows and platform, and a scratch folder, for
// the logic tests. The same tests build natively and for Windows, where they
// run under Wine against the system's own profile reader.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "controls.h"
#include "hostpath.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <ftw.h>
#include <unistd.h>
#endif

namespace launcher::test {

// A fresh folder, removed with everything in it at the end. win() is its path
// in the launcher's own form: backslashes, ending in one.
class TempDir {
 public:
  // Sets both forms of the path: host_ for the system calls that create and remove the folder,
  // win_ for everything handed to the launcher.
  TempDir() {
#ifdef _WIN32
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    // Starts from the process number, so process 1234 tries 1234000 first, and counts up until a
    // folder can be created. Test programs running side by side start at different numbers, and a
    // folder left from an earlier run is skipped.
    for (unsigned n = GetCurrentProcessId() * 1000u;; ++n) {
      host_ = std::string(base) + "gslauncher" + std::to_string(n);
      if (CreateDirectoryA(host_.c_str(), nullptr)) break;
    }
    win_ = host_ + "\\";
#else
    // Must be a writable array: mkdtemp replaces the six X in place and creates the folder under
    // that name.
    char tmpl[] = "/tmp/gslauncherXXXXXX";
    host_ = mkdtemp(tmpl);
    win_ = host_ + "/";
    // The launcher logic expects backslashes on every system, so /tmp/x/ is presented as \tmp\x\.
    // The file calls for this system pass such paths through HostPath first.
    for (char& c : win_)
      if (c == '/') c = '\\';
#endif
  }
  ~TempDir() {
#ifdef _WIN32
    RemoveTree(host_);
#else
    // FTW_DEPTH visits the contents before their folder, so each folder is empty when remove
    // reaches it. FTW_PHYS keeps the walk from following symbolic links out of the scratch folder.
    nftw(host_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
#endif
  }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& win() const { return win_; }
  // Joins without adding a separator, since win_ ends in one. A backslash at the end of name is
  // kept, as in Path("bin\\").
  std::string Path(const std::string& name) const { return win_ + name; }

  // Replaces an existing file. Binary mode keeps the line breaks exactly as given, which the byte
  // comparisons rely on. The folder must already exist; a failed open throws, which fails the test
  // at once.
  void Write(const std::string& name, const std::string& bytes) const {
    std::FILE* f = std::fopen(HostPath(Path(name)).c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + name);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The file's bytes, or empty when there is no such file.
  std::optional<std::string> Read(const std::string& name) const {
    std::FILE* f = std::fopen(HostPath(Path(name)).c_str(), "rb");
    if (!f) return std::nullopt;
    std::string bytes;
    char buf[4096];
    // Appends only the count that fread returned, so a short last block adds no stale bytes and
    // zero bytes are kept.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
  }
  // Makes one level only, so the parent folder must exist.
  void MakeDir(const std::string& name) const {
#ifdef _WIN32
    CreateDirectoryA(Path(name).c_str(), nullptr);
#else
    mkdir(HostPath(Path(name)).c_str(), 0755);
#endif
  }

 private:
#ifdef _WIN32
  static void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name = fd.cFileName;
        // These two entries name the folder itself and its parent; following them would recurse
        // without end or leave the folder. In a do loop, continue goes on to the FindNextFileA
        // condition, so the search still advances.
        if (name == "." || name == "..") continue;
        std::string p = dir + "\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
        else {
          // DeleteFileA refuses a read-only file, so the attributes are reset first.
          SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(p.c_str());
        }
      } while (FindNextFileA(h, &fd));
      // Closed before the folder is removed, because an open search handle keeps the folder in
      // use.
      FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
  }
#endif
  std::string host_, win_;
};

// frmMain's controls in their design states.
class FakeMainWindow : public MainWindow {
 public:
  struct Control {
    std::string caption;
    bool enabled = true;
    int value = 0;
    std::vector<std::string> items;
    // -1 means that nothing is selected.
    int index = -1;
    // Empty until SetBackColour is called, so a test can tell an untouched colour from one that
    // was set.
    std::optional<std::uint32_t> colour;
    std::vector<std::string> pictures;  // every LoadPicture path, in order
  };

  // Only the states that differ from the Control defaults are set here: the first mode selected
  // and both boxes checked.
  FakeMainWindow() {
    c(MainControl::Option1).value = 1;
    c(MainControl::chkAddit).value = Checked;
    c(MainControl::chkRem).value = Checked;
  }

  // Creates the control on first use, so a test may look at one that the logic has not touched.
  Control& c(MainControl id) { return controls_[id]; }

  void SetCaption(MainControl id, const std::string& text) override { c(id).caption = text; }
  void SetBackColour(MainControl id, std::uint32_t colorref) override { c(id).colour = colorref; }
  // The path is recorded even when the load is to fail, so a test can check what was asked for.
  bool LoadPicture(MainControl id, const std::string& path) override {
    c(id).pictures.push_back(path);
    return pictureLoads;
  }
  bool Enabled(MainControl id) const override { return Get(id).enabled; }
  void SetEnabled(MainControl id, bool enabled) override { c(id).enabled = enabled; }
  int Value(MainControl id) const override { return Get(id).value; }
  // Acts as a radio group: selecting one of the three modes clears the others first. Setting a
  // mode to 0 clears that one only and selects no other.
  void SetValue(MainControl id, int value) override {
    bool radio = id == MainControl::Option1 || id == MainControl::Option2 || id == MainControl::Option3;
    if (radio && value)
      for (MainControl o : {MainControl::Option1, MainControl::Option2, MainControl::Option3})
        c(o).value = 0;
    c(id).value = value;
  }
  void AddItem(MainControl id, const std::string& text) override { c(id).items.push_back(text); }
  int ListCount(MainControl id) const override { return static_cast<int>(Get(id).items.size()); }
  int ListIndex(MainControl id) const override { return Get(id).index; }
  // Stores any number without a range check, so an index that the logic should have refused shows
  // up in the test.
  void SetListIndex(MainControl id, int index) override { c(id).index = index; }
  std::string ListText(MainControl id) const override {
    const Control& ctl = Get(id);
    // No selection gives an empty text. An index past the items makes at() throw instead of
    // returning a wrong text.
    return ctl.index < 0 ? std::string() : ctl.items.at(static_cast<std::size_t>(ctl.index));
  }

  // The selected radio button, 0 when none, 1 to 3 otherwise.
  int SelectedMode() const {
    int selected = 0, n = 0;
    for (MainControl o : {MainControl::Option1, MainControl::Option2, MainControl::Option3}) {
      ++n;
      // A second selected button turns the result into -1, which matches no expected mode, so a
      // broken group is noticed.
      if (Get(o).value) selected = selected ? -1 : n;
    }
    return selected;
  }

  bool pictureLoads = true;

 private:
  // The const counterpart of c(), which cannot add to the map: an untouched control reads as the
  // shared default, enabled, value 0 and no selection.
  const Control& Get(MainControl id) const {
    static const Control none;
    auto it = controls_.find(id);
    return it == controls_.end() ? none : it->second;
  }
  std::map<MainControl, Control> controls_;
};

// Keeps the last caption, colour and place of each control, but every text in order, so repeated
// SetText calls stay visible.
class FakeAboutWindow : public AboutWindow {
 public:
  void SetCaption(AboutControl c, const std::string& text) override { captions[c] = text; }
  void SetBackColour(AboutControl c, std::uint32_t colorref) override { colours[c] = colorref; }
  void SetText(AboutControl c, const std::string& text) override { texts[c].push_back(text); }
  void Move(AboutControl c, int left, int top, int width, int height) override {
    places[c] = {left, top, width, height};
  }
  std::map<AboutControl, std::string> captions;
  std::map<AboutControl, std::uint32_t> colours;
  std::map<AboutControl, std::vector<std::string>> texts;  // every SetText, in order
  std::map<AboutControl, std::vector<int>> places;
};

inline bool IsDir(const std::string& path) {
#ifdef _WIN32
  DWORD a = GetFileAttributesA(path.c_str());
  // The failure value has all bits set, the directory bit included, so it must be ruled out before
  // that bit is tested.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat st;
  return stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}
inline bool IsFile(const std::string& path) {
#ifdef _WIN32
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
#else
  struct stat st;
  return stat(HostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

// Records what the launcher asks of the system; the file system questions
// are answered from the real file system.
class FakePlatform : public Platform {
 public:
  struct Box {
    std::string text, caption;
    MsgBoxIcon icon;
  };
  struct Run {
    std::string file, parameters;
  };

  void MsgBox(const std::string& text, const std::string& caption, MsgBoxIcon icon) override {
    boxes.push_back({text, caption, icon});
    events.push_back("MsgBox");
  }
  // Records the request even when it is refused, but changes currentDir only for an existing
  // folder. The current folder of the test process is left alone.
  bool SetCurrentDir(const std::string& path) override {
    dirs.push_back(path);
    events.push_back("SetCurrentDir");
    bool ok = IsDir(path);
    if (ok) currentDir = path;
    return ok;
  }
  bool FileExists(const std::string& path) override { return IsFile(path); }
  void ShellRun(const std::string& file, const std::string& parameters) override {
    runs.push_back({file, parameters});
    events.push_back("ShellRun");
  }
  // A made-up colour that carries the index, so a test can see which one was asked for: index 15
  // gives 0x00A0000F.
  std::uint32_t SysColour(int index) override { return 0x00A00000u + static_cast<std::uint32_t>(index); }
  // Returns to its caller, so a test can go on after the end and count further calls.
  void EndProgram() override {
    ++ends;
    events.push_back("EndProgram");
  }

  std::vector<Box> boxes;
  std::vector<std::string> dirs;
  std::optional<std::string> currentDir;
  std::vector<Run> runs;
  // Message boxes, folder changes, starts and ends in one list, to check their order across kinds.
  // FileExists and SysColour leave no entry.
  std::vector<std::string> events;
  int ends = 0;
};

}  // namespace launcher::test
