// Replays the INI fuzzer's corpus under Windows (Wine): every input, split
// into section, key, default and file as the fuzz target splits it, read
// with our own profile reader and with the system's GetPrivateProfileStringA.
// Prints each input on which they differ and the count; exit 1 when any do.
// A UTF-16 file of odd length is left out: for its half character the system
// reads a byte past the file's end, so its answer is not the file's.
//
// Usage: ini_replay_windows.exe <corpus folder>
#include <windows.h>

#include <cstdio>
#include <string>

#include "iniMod.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

std::string Next(const std::string& text, std::size_t& pos) {
  std::size_t end = text.find('\n', pos);
  if (end == std::string::npos) end = text.size();
  std::string field = text.substr(pos, end - pos);
  pos = end < text.size() ? end + 1 : end;
  return field;
}

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    char buf[8];
    if (c >= 0x20 && c < 0x7F && c != '\\') out += static_cast<char>(c);
    else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "no corpus in %s\n", dir.c_str());
    return 2;
  }
  int inputs = 0, differences = 0, halfCharacters = 0;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string input = ReadAll(dir + "\\" + fd.cFileName);
    std::size_t pos = 0;
    const std::string section = Next(input, pos), key = Next(input, pos), def = Next(input, pos);
    const std::string file = input.substr(pos);
    if ((file.compare(0, 2, "\xFF\xFE") == 0 || file.compare(0, 2, "\xFE\xFF") == 0) && file.size() % 2) {
      ++halfCharacters;
      continue;
    }
    // A new name for every file: the system may keep a file it has read.
    const std::string ini = std::string(temp) + "ini-replay-" + std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(inputs++) + ".ini";
    if (std::FILE* f = std::fopen(ini.c_str(), "wb")) {
      std::fwrite(file.data(), 1, file.size(), f);
      std::fclose(f);
    }
    // The names as C strings, as the system receives them.
    const std::string s = section.c_str(), k = key.c_str(), d = def.c_str();
    char buffer[512];
    const DWORD n = GetPrivateProfileStringA(s.c_str(), k.c_str(), d.c_str(), buffer, sizeof buffer, ini.c_str());
    const std::string system(buffer, n), ours = launcher::iniMod::ReadProfileString(ini, s, k, d);
    DeleteFileA(ini.c_str());
    if (system != ours) {
      if (++differences <= 20)
        std::printf("%s: [%s] %s default %s\n  system: %s\n  ours:   %s\n", fd.cFileName, Printable(s).c_str(),
                    Printable(k).c_str(), Printable(d).c_str(), Printable(system).c_str(), Printable(ours).c_str());
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  std::printf("%d inputs replayed, %d differences (%d UTF-16 files of odd length left out)\n", inputs, differences,
              halfCharacters);
  return differences ? 1 : 0;
}
