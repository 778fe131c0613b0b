/*
 * Carries out the launcher logic's requests through Windows calls, leaving the choice of owner
 * window and the shutdown to two callbacks.
 */
#include "winPlatform.h"

#include "../logic/hostpath.h"
#include "mAPI_ShellExecute.h"

namespace launcher::ui {

// The logic names the icons by the values MessageBoxA takes.
static_assert(IconExclamation == MB_ICONEXCLAMATION && IconInformation == MB_ICONINFORMATION);

void WinPlatform::MsgBox(const std::string& text, const std::string& caption, MsgBoxIcon icon) {
  MessageBoxA(owner_ ? owner_() : nullptr, text.c_str(), caption.c_str(), MB_OK | static_cast<UINT>(icon));
}

bool WinPlatform::SetCurrentDir(const std::string& path) {
  return !path.empty() && SetCurrentDirectoryW(WidePath(path).c_str()) != 0;
}

bool WinPlatform::FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  // A folder of that name counts as absent, as does a path whose attributes cannot be read.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void WinPlatform::ShellRun(const std::string& file, const std::string& parameters) {
  // A relative file resolves against the current directory, so an earlier SetCurrentDir decides
  // which one starts.
  mAPI_ShellExecute::ShellRun(file, parameters);
}

std::uint32_t WinPlatform::SysColour(int index) { return GetSysColor(index); }

void WinPlatform::EndProgram() {
  // Calling an empty std::function would throw.
  if (end_) end_();
}

}  // namespace launcher::ui
