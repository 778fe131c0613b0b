// Stands in for the game in the end-to-end tests: writes what it was started
// with to "<its own path>.txt" and exits.
//
// Line 1: its own module path, line 2: its command line as the process got
// it, line 3: its current directory, all three in the ANSI code page; line 4
// its module path and line 5 its current directory in UTF-8, for folders the
// code page cannot spell. Each line ends with CR LF.
#include <windows.h>

#include <string>

namespace {

std::wstring ModulePath() {
  wchar_t buf[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
  return std::wstring(buf, n < MAX_PATH * 4 ? n : 0);
}

std::wstring CurrentDirectory() {
  wchar_t buf[MAX_PATH * 4];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, buf);
  return std::wstring(buf, n < MAX_PATH * 4 ? n : 0);
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
  char buf[MAX_PATH * 16];
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), buf, sizeof buf,
                                    nullptr, nullptr);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::wstring self = ModulePath(), cwd = CurrentDirectory();
  const std::string record = Narrow(self, CP_ACP) + "\r\n" + GetCommandLineA() + "\r\n" + Narrow(cwd, CP_ACP) +
                             "\r\n" + Narrow(self, CP_UTF8) + "\r\n" + Narrow(cwd, CP_UTF8) + "\r\n";
  // Written under a temporary name and renamed, so a test never reads half.
  const std::wstring out = self + L".txt";
  const std::wstring tmp = out + L".part";
  HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL ok = WriteFile(f, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(f);
  if (!ok || written != record.size()) return 1;
  return MoveFileExW(tmp.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
