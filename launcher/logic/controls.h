// The launcher's windows as its load, start and About sequences see them.
//
// frmMain and frmAbout implement these interfaces with real Win32 controls;
// tests implement them with plain records. The sequences never touch the
// window toolkit directly, so they run the same against either.
//
// All texts are 8-bit strings in the system's ANSI code page. Everything here
// runs on the launcher's one user-interface thread and is not thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace launcher {

// Controls of frmMain, by their names in the window.
enum class MainControl {
  frmMain,      // the window itself: caption
  picTop,       // banner strip: background colour
  lblProgName,  // banner heading
  lblDetails,   // details line under the heading
  imgCorner,    // picture in the banner's top-left corner
  fCentre,      // frame around the choices: caption
  Option1,      // "Full Screen Mode"
  Option2,      // "Scalable Window Mode"
  Option3,      // "Static Window Mode"
  Label1,
  cboRes,       // resolution list
  Label2,
  cboBPP,       // colour-depth list
  chkAddit,     // additional option, three states
  chkRem,       // "Remember Selected Settings", three states
  Command1,     // "About"
  Command2,     // "About Program"
  Command4,     // "Launch Program"
  Command3,     // "Quit"
};

// Controls of frmAbout.
enum class AboutControl {
  frmAbout,  // the window itself: caption
  picTop,    // banner strip: background colour
  lblAbout,  // banner heading
  txtMain,   // the publisher's text
  cmdClose,  // "Close About Window"
};

// States of a three-state check box (Value of chkAddit and chkRem).
enum CheckState : int { Unchecked = 0, Checked = 1, Grayed = 2 };

// Message box icons, as MessageBoxA takes them.
enum MsgBoxIcon : std::uint32_t { IconExclamation = 0x30, IconInformation = 0x40 };

// frmMain's controls. Which calls apply to which control:
//  - SetCaption: frmMain, lblProgName, lblDetails, fCentre, chkAddit.
//  - SetBackColour: picTop (a COLORREF, 0x00BBGGRR).
//  - LoadPicture: imgCorner; false when the file is missing or no picture,
//    which leaves the corner empty.
//  - Enabled / SetEnabled: Option1-3, chkAddit, chkRem, Command1-4.
//  - Value / SetValue: for Option1-3, 1 selected and 0 not; SetValue(OptionN, 1)
//    selects that button and clears the other two of the group. For chkAddit
//    and chkRem the CheckState 0, 1 or 2.
//  - AddItem, ListCount, ListIndex, SetListIndex, ListText: cboRes, cboBPP.
//    ListIndex is -1 when nothing is selected; SetListIndex(-1) clears the
//    selection; ListText is the selected entry, empty text when none is.
class MainWindow {
 public:
  virtual void SetCaption(MainControl c, const std::string& text) = 0;
  virtual void SetBackColour(MainControl c, std::uint32_t colorref) = 0;
  virtual bool LoadPicture(MainControl c, const std::string& path) = 0;
  virtual bool Enabled(MainControl c) const = 0;
  virtual void SetEnabled(MainControl c, bool enabled) = 0;
  virtual int Value(MainControl c) const = 0;
  virtual void SetValue(MainControl c, int value) = 0;
  virtual void AddItem(MainControl c, const std::string& text) = 0;
  virtual int ListCount(MainControl c) const = 0;
  virtual int ListIndex(MainControl c) const = 0;
  virtual void SetListIndex(MainControl c, int index) = 0;
  virtual std::string ListText(MainControl c) const = 0;

 protected:
  ~MainWindow() = default;
};

// frmAbout's controls.
//  - SetCaption: frmAbout, lblAbout.
//  - SetBackColour: picTop (a COLORREF).
//  - SetText: txtMain (the whole text, CR LF line ends).
//  - Move: txtMain and cmdClose, in twips relative to the client area; the
//    window converts them to pixels with the display's DPI.
class AboutWindow {
 public:
  virtual void SetCaption(AboutControl c, const std::string& text) = 0;
  virtual void SetBackColour(AboutControl c, std::uint32_t colorref) = 0;
  virtual void SetText(AboutControl c, const std::string& text) = 0;
  virtual void Move(AboutControl c, int left, int top, int width, int height) = 0;

 protected:
  ~AboutWindow() = default;
};

// What the launcher needs from the operating system besides its windows.
class Platform {
 public:
  // Modal message box with the one button OK.
  virtual void MsgBox(const std::string& text, const std::string& caption, MsgBoxIcon icon) = 0;
  // Makes path the process's current directory; false when it cannot.
  virtual bool SetCurrentDir(const std::string& path) = 0;
  // True when path names an existing file (not a folder).
  virtual bool FileExists(const std::string& path) = 0;
  // mAPI_ShellExecute's ShellRun: hands file and parameters to the shell,
  // default verb, SW_SHOWNORMAL, and does not wait.
  virtual void ShellRun(const std::string& file, const std::string& parameters) = 0;
  // GetSysColor: the COLORREF of a system colour index, for OLE system colours.
  virtual std::uint32_t SysColour(int index) = 0;
  // Ends the launcher at once: closes every window (the About window too) and
  // leaves the event loop. Runs no further event of frmMain.
  virtual void EndProgram() = 0;

 protected:
  ~Platform() = default;
};

}  // namespace launcher
