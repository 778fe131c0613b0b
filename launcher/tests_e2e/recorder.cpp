// Stands in for the game in the end-to-end tests: writes what it was started
// with to "<its own path>.txt" and exits.
//
// Line 1: its own module path, line 2: its command line as the process got
// it, line 3: its current directory. Each line ends with CR LF.
#include <windows.h>

#include <string>

namespace {

std::string ModulePath() {
  char buf[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return std::string(buf, n < sizeof buf ? n : 0);
}

std::string CurrentDirectory() {
  char buf[MAX_PATH * 4];
  const DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  return std::string(buf, n < sizeof buf ? n : 0);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string self = ModulePath();
  const std::string record = self + "\r\n" + GetCommandLineA() + "\r\n" + CurrentDirectory() + "\r\n";
  // Written under a temporary name and renamed, so a test never reads half.
  const std::string out = self + ".txt";
  const std::string tmp = out + ".part";
  HANDLE f = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL ok = WriteFile(f, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(f);
  if (!ok || written != record.size()) return 1;
  return MoveFileExA(tmp.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
