#include "mAPI_ShellExecute.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "../logic/hostpath.h"

namespace launcher::mAPI_ShellExecute {

std::string ResolveInCurrentDirectory(const std::string& file) {
  if (file.empty()) return {};
  const std::wstring wide = WidePath(file);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::vector<wchar_t> buf(n);
  n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
  if (n == 0 || n >= buf.size()) return {};
  return PathFromWide(std::wstring(buf.data(), n));
}

void ShellRun(const std::string& file, const std::string& parameters) {
  const std::string full = ResolveInCurrentDirectory(file);
  if (full.empty()) return;
  // The wide call: the file's path may hold characters the ANSI code page
  // lacks. The parameters are ANSI text and reach the game as such.
  ShellExecuteW(nullptr, nullptr, WidePath(full).c_str(), Widen(parameters, CP_ACP).c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace launcher::mAPI_ShellExecute
