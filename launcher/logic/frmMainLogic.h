// frmMain's behaviour: the load sequence, the buttons' handlers and ExitProg.
//
// frmMain forwards its events here:
//   before the window is first shown   Form_Load(path of launcher.exe)
//   Command1 clicked ("About")         Command1_Click()
//   Command2 clicked ("About Program") the window opens frmAbout itself, with
//                                      Run() for its values
//   Command3 clicked ("Quit")          ExitProg()
//   Command4 clicked ("Launch Program") Command4_Click()
//   any close request (close box, system menu, Esc, session end)  ExitProg()
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "controls.h"
#include "varMod.h"

namespace launcher {

// The choice as it goes to the game: "/TYPE0 /WIDTH800 /HEIGHT600 /BPP16 /ADDIT0".
struct Choice {
  std::string type;        // "0", "1", "2" or empty when no mode is selected
  std::string resolution;  // text of the selected cboRes entry
  std::string bpp;         // text of the selected cboBPP entry
  bool addit = false;      // chkAddit checked (a greyed box counts as not)
};
std::string BuildParameters(const Choice& choice);

// Settings.INI as the save step writes it: five CR LF lines.
std::string SettingsText(int option, int resIndex, int bppIndex, int additional);

// The file the start sequence hands to the shell for the executable's full
// path: for a name with an extension the named file; for a name without one
// that name with ".exe" in the same folder (a file of the bare name is
// nothing the shell can run); empty text when that is no file there (or the
// path names a folder).
std::string GameFile(const std::string& path, Platform& platform);

// The caption of frmMain's details line.
std::string DetailsLine(const varMod::RunValues& run);

// "Banner Colour" as the COLORREF of the banner of both windows; empty when
// the text is no colour, which leaves the banner at its design grey.
std::optional<std::uint32_t> BannerColorRef(const std::string& text, Platform& platform);

class frmMainLogic {
 public:
  frmMainLogic(MainWindow& window, Platform& platform) : window_(window), platform_(platform) {}

  // The load sequence. exePath is the full path of launcher.exe; its folder
  // becomes the launcher folder. Failing steps are skipped silently.
  void Form_Load(const std::string& exePath);

  // The About message box.
  void Command1_Click();

  // The start sequence: builds the parameters, starts the game (GameFile)
  // from its own folder when the folder can be made current and the file is
  // there, then runs ExitProg whether or not anything was started.
  void Command4_Click();

  // Saves the choice when chkRem is checked, then ends the launcher. Runs
  // once: a close request arriving while the launcher ends does nothing.
  void ExitProg();

  const varMod::RunValues& Run() const { return run_; }

 private:
  void SaveSettings();

  MainWindow& window_;
  Platform& platform_;
  varMod::RunValues run_;
  bool ending_ = false;
};

}  // namespace launcher
