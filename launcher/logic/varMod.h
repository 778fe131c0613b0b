// Values the launcher keeps for the whole run, and its path helpers.
#pragma once

#include <string>

namespace launcher::varMod {

// Set while frmMain loads, read by the start sequence and by frmAbout.
struct RunValues {
  std::string launcherFolder;  // folder of launcher.exe, ending in a backslash (a path, hostpath.h)
  std::string programName;
  std::string about;           // About text file, relative to launcherFolder
  std::string build;
  std::string version;
  std::string email;
  std::string executable;      // game executable, relative to launcherFolder
  std::string bannerColour;    // as read; converted where it is used
};

// The path (hostpath.h) up to and including its last backslash; empty text
// without one.
std::string GetPathPart(const std::string& path);

// The text after the last backslash; empty text without one (so a bare file
// name yields empty text).
std::string GetFilePart(const std::string& path);

// Launcher.INI and Settings.INI in the launcher folder.
std::string LauncherIni(const RunValues& run);
std::string SettingsIni(const RunValues& run);
// The path of a file named in Launcher.INI (ANSI text: "About", "Icon",
// "Executable"), relative to the launcher folder.
std::string InLauncherFolder(const RunValues& run, const std::string& name);

}  // namespace launcher::varMod
