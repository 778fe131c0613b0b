/*
 * Cuts paths at their last backslash and joins the INI names straight onto launcherFolder:
 * "C:\Games\launcher.exe" gives "C:\Games\" and "launcher.exe", and both parts come back empty
 * when the search finds no backslash.
 */
#include "varMod.h"

#include "ansiText.h"

namespace launcher::varMod {

std::string GetPathPart(const std::string& path) {
  std::size_t p = ansiText::FindLast(path, '\\', ansiText::SystemLeadByte);
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string GetFilePart(const std::string& path) {
  std::size_t p = ansiText::FindLast(path, '\\', ansiText::SystemLeadByte);
  return p == std::string::npos ? std::string() : path.substr(p + 1);
}

std::string LauncherIni(const RunValues& run) { return run.launcherFolder + "Launcher.INI"; }
std::string SettingsIni(const RunValues& run) { return run.launcherFolder + "Settings.INI"; }

}  // namespace launcher::varMod
