/*
 * Turns a file name into a full path and passes only a successful result on to the shell.
 */
#include "mAPI_ShellExecute.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

namespace launcher::mAPI_ShellExecute {

std::string ResolveInCurrentDirectory(const std::string& file) {
  if (file.empty()) return {};
  // Without a buffer the call returns the size including the terminating null, for example 11 for
  // a 10-character path; the second call returns 10, so n >= buf.size() means the path did not
  // fit.
  DWORD n = GetFullPathNameA(file.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::vector<char> buf(n);
  n = GetFullPathNameA(file.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
  if (n == 0 || n >= buf.size()) return {};
  return std::string(buf.data(), n);
}

void ShellRun(const std::string& file, const std::string& parameters) {
  const std::string full = ResolveInCurrentDirectory(file);
  if (full.empty()) return;
  ShellExecuteA(nullptr, nullptr, full.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace launcher::mAPI_ShellExecute
