#include "varMod.h"

#include "hostpath.h"

namespace launcher::varMod {

// Paths are UTF-8 on Windows (hostpath.h): a backslash byte is a backslash.
std::string GetPathPart(const std::string& path) {
  std::size_t p = path.rfind('\\');
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string GetFilePart(const std::string& path) {
  std::size_t p = path.rfind('\\');
  return p == std::string::npos ? std::string() : path.substr(p + 1);
}

std::string LauncherIni(const RunValues& run) { return run.launcherFolder + "Launcher.INI"; }
std::string SettingsIni(const RunValues& run) { return run.launcherFolder + "Settings.INI"; }
std::string InLauncherFolder(const RunValues& run, const std::string& name) {
  return run.launcherFolder + PathFromAnsi(name);
}

}  // namespace launcher::varMod
