#include "frmMainLogic.h"

#include <cstdio>
#include <tuple>
#include <utility>

#include "ansiText.h"
#include "hostpath.h"
#include "iniMod.h"

namespace launcher {
namespace {

using iniMod::ReadINI;

// Writes the whole text and closes the file; false when any of open, write or
// close fails. A failed write leaves what was written in the file.
bool WriteFileText(const std::string& path, const std::string& text) {
  std::FILE* f = OpenFile(path, L"wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace

std::string BuildParameters(const Choice& choice) {
  // Only the first X divides; whatever stands around it goes to the game as is.
  std::string res = ansiText::SystemUpper(choice.resolution);
  std::string width = "640", height = "480";
  std::size_t x = ansiText::FindFirst(res, 'X', ansiText::SystemLeadByte);
  if (x != std::string::npos) {
    width = res.substr(0, x);
    height = res.substr(x + 1);
  }
  return "/TYPE" + choice.type + " /WIDTH" + width + " /HEIGHT" + height + " /BPP" + choice.bpp +
         " /ADDIT" + (choice.addit ? "1" : "0");
}

std::string SettingsText(int option, int resIndex, int bppIndex, int additional) {
  return "[Settings]\r\nOption = " + std::to_string(option) + "\r\nResIndex = " +
         std::to_string(resIndex) + "\r\nBPPIndex = " + std::to_string(bppIndex) +
         "\r\nAdditional = " + std::to_string(additional) + "\r\n";
}

std::string GameFile(const std::string& path, Platform& platform) {
  const std::string name = varMod::GetFilePart(path);
  if (name.empty()) return {};
  // A file with an extension goes to the shell, which runs it by that
  // extension. "DemoGame" names DemoGame.exe, as the system's start of that
  // name would find it, only in the named folder, never along the search
  // path; a file of exactly that name, without an extension, is nothing the
  // shell can run.
  if (name.rfind('.') != std::string::npos)
    return platform.FileExists(path) ? path : std::string();
  return platform.FileExists(path + ".exe") ? path + ".exe" : std::string();
}

std::string DetailsLine(const varMod::RunValues& run) {
  return "Version " + run.version + "  Build " + run.build + "  Email: " + run.email;
}

void frmMainLogic::Form_Load(const std::string& exePath) {
  MainWindow& w = window_;
  run_.launcherFolder = varMod::GetPathPart(exePath);
  const std::string ini = varMod::LauncherIni(run_);

  run_.programName = ReadINI(ini, "Details", "Program Name", "Ziv Program");
  run_.about = ReadINI(ini, "Details", "About", "");
  run_.build = ReadINI(ini, "Details", "Build", "#0001");
  run_.version = ReadINI(ini, "Details", "Version", "1.00");
  run_.email = ReadINI(ini, "Details", "Email", "-");
  run_.executable = ReadINI(ini, "Details", "Executable", "");

  w.SetCaption(MainControl::lblDetails, DetailsLine(run_));
  w.SetCaption(MainControl::lblProgName, run_.programName);

  run_.bannerColour = ReadINI(ini, "Details", "Banner Colour", "&H00808080");
  if (auto colour = BannerColorRef(run_.bannerColour, platform_))
    w.SetBackColour(MainControl::picTop, *colour);

  w.SetCaption(MainControl::frmMain, ReadINI(ini, "Details", "Title", "Ziv Launcher V1.00"));

  // A picture that cannot be loaded leaves the corner empty; nothing to report.
  std::string icon = ReadINI(ini, "Details", "Icon", "");
  if (!icon.empty()) w.LoadPicture(MainControl::imgCorner, varMod::InLauncherFolder(run_, icon));

  w.SetCaption(MainControl::fCentre, ReadINI(ini, "Details", "Frame", "Program Settings"));
  w.SetCaption(MainControl::chkAddit,
               ReadINI(ini, "Details", "Additional Option Name", "Additional Option Unavailable"));

  for (auto [list, section, prefix] : {std::tuple{MainControl::cboRes, "Resolutions", "Res["},
                                       std::tuple{MainControl::cboBPP, "BitsPerPixel", "BPP["}}) {
    for (const std::string& entry : iniMod::ReadList(ini, section, prefix)) w.AddItem(list, entry);
    if (w.ListCount(list) > 0) w.SetListIndex(list, 0);
  }

  // Switching a mode off moves the selection to a mode that is still on,
  // trying the others in a fixed order; with every mode off the last move wins.
  auto disabled = [&](const char* key) { return iniMod::IsTrue(ReadINI(ini, "Disables", key, "False")); };
  auto firstOn = [&](MainControl a, MainControl b) { return w.Enabled(a) ? a : b; };
  using C = MainControl;
  if (disabled("DisableFullscreen")) {
    w.SetEnabled(C::Option1, false);
    w.SetValue(firstOn(C::Option2, C::Option3), 1);
  }
  if (disabled("DisableScaled")) {
    w.SetEnabled(C::Option2, false);
    w.SetValue(firstOn(C::Option1, C::Option3), 1);
  }
  if (disabled("DisableStatic")) {
    w.SetEnabled(C::Option3, false);
    w.SetValue(firstOn(C::Option1, C::Option2), 1);
  }
  if (disabled("DisableAbout")) w.SetEnabled(C::Command2, false);
  // chkRem stays checked: the choice is still saved, only the means to switch
  // saving off is gone.
  if (disabled("DisableSaveSettings")) w.SetEnabled(C::chkRem, false);
  if (disabled("DisableAddition")) w.SetEnabled(C::chkAddit, false);

  // The remembered choice never selects a mode that is switched off.
  const std::string settings = varMod::SettingsIni(run_);
  double option = iniMod::OptionNumber(ReadINI(settings, "Settings", "Option", "0"));
  for (auto [code, button] : {std::pair{0.0, C::Option1}, std::pair{1.0, C::Option2},
                              std::pair{2.0, C::Option3}})
    if (option == code && w.Enabled(button)) w.SetValue(button, 1);

  for (auto [list, key] : {std::pair{C::cboRes, "ResIndex"}, std::pair{C::cboBPP, "BPPIndex"}}) {
    auto index = iniMod::ToInt16(ReadINI(settings, "Settings", key, "0"));
    if (index && *index >= -1 && *index < w.ListCount(list)) w.SetListIndex(list, *index);
  }

  auto additional = iniMod::ToInt16(ReadINI(settings, "Settings", "Additional", "0"));
  if (additional && *additional >= Unchecked && *additional <= Grayed)
    w.SetValue(C::chkAddit, *additional);
}

void frmMainLogic::Command1_Click() {
  platform_.MsgBox(
      "ZivLauncher V1.00\r\nWritten by the ZivLauncher developers\r\n"
      "Questions about the game: see the Email in the launcher's details line",
      "About ZivLauncher", IconInformation);
}

void frmMainLogic::Command4_Click() {
  using C = MainControl;
  Choice choice;
  choice.type = window_.Value(C::Option1) ? "0"
                : window_.Value(C::Option2) ? "1"
                : window_.Value(C::Option3) ? "2"
                                            : "";
  choice.addit = window_.Value(C::chkAddit) == Checked;
  choice.resolution = window_.ListText(C::cboRes);
  choice.bpp = window_.ListText(C::cboBPP);
  const std::string parameters = BuildParameters(choice);

  // The game runs from its own folder. It is handed to the shell by its full
  // path, and only when that folder could be made current and the file is
  // there: a bare name would let the shell start a same-named program found
  // elsewhere on the search path.
  const std::string path = varMod::InLauncherFolder(run_, run_.executable);
  if (platform_.SetCurrentDir(varMod::GetPathPart(path))) {
    const std::string game = GameFile(path, platform_);
    if (!game.empty()) platform_.ShellRun(game, parameters);
  }

  ExitProg();
}

void frmMainLogic::ExitProg() {
  if (ending_) return;
  ending_ = true;
  SaveSettings();
  platform_.EndProgram();
}

void frmMainLogic::SaveSettings() {
  using C = MainControl;
  if (window_.Value(C::chkRem) != Checked) return;
  int option = window_.Value(C::Option1) ? 0 : window_.Value(C::Option2) ? 1 : window_.Value(C::Option3) ? 2 : 0;
  std::string text = SettingsText(option, window_.ListIndex(C::cboRes), window_.ListIndex(C::cboBPP),
                                  window_.Value(C::chkAddit));
  if (!WriteFileText(varMod::SettingsIni(run_), text))
    platform_.MsgBox("Unable to save settings!", "ZivLauncher V1.00", IconExclamation);
}

std::optional<std::uint32_t> BannerColorRef(const std::string& text, Platform& platform) {
  std::optional<std::uint32_t> ole = iniMod::ToOleColour(text);
  if (!ole) return std::nullopt;
  return iniMod::OleToColorRef(*ole, [&](int index) { return platform.SysColour(index); });
}

}  // namespace launcher
