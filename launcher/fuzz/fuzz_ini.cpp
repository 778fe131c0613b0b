// The INI reader of our own on any file and any names: the value it gives is
// never longer than the buffer and holds no NUL; a file the launcher's way
// ("[section]", "key = value", CR LF) gives back what was written, whatever
// follows it; and the UTF-16 form of an ANSI file reads the same.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "iniMod.h"

using namespace launcher;
using launcher::fuzz::Fields;

namespace {

bool Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && Blank(s[b])) ++b;
  while (e > b && Blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A name or value as a publisher could write it on one line.
std::string OneLine(std::string s, const char* alsoOut) {
  std::string out;
  for (char c : s)
    if (c != '\r' && c != '\n' && c != '\0' && std::string(alsoOut).find(c) == std::string::npos) out += c;
  return out;
}

// The value as the reader must hand it over: blanks around it dropped, a
// value wholly in matching quotes loses them, at most 511 characters (the
// system's buffer: a quoted value of exactly 511 loses its last one too).
std::string Expected(const std::string& written) {
  std::string v = Trim(written);
  const bool quoted = v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0];
  if (!quoted) return v.substr(0, 511);
  v = v.substr(1, v.size() - 2);
  return v.substr(0, v.size() == 511 ? 510 : 511);
}

// ANSI bytes to UTF-16 with its byte-order mark, for text whose bytes are
// all below 0x80 (the same characters in any code page).
std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += {c, '\0'};
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchPath("test.ini");
  Fields fields(data, size);
  const std::string section = fields.Next(), key = fields.Next(), def = fields.Next();
  const std::string rest = fields.Rest();

  // Any file, any names.
  fuzz::WriteFile(path, rest);
  const std::string got = iniMod::ReadProfileString(path, section, key, def);
  FUZZ_CHECK(got.size() <= iniMod::kMaxValue);
  FUZZ_CHECK(got.find('\0') == std::string::npos);
  FUZZ_CHECK(iniMod::ReadProfileString(path, section, key, def) == got);

  // The names and the default as a line of the launcher's own files, ahead
  // of the rest of the input.
  const std::string s = OneLine(section, "[]"), k = OneLine(key, "=[;"), v = OneLine(def, "");
  if (Trim(s).empty() || Trim(k).empty()) return 0;
  const std::string lines = "[" + s + "]\r\n" + k + " = " + v + "\r\n";
  fuzz::WriteFile(path, lines + rest);
  FUZZ_CHECK(iniMod::ReadProfileString(path, s, k, "\x01") == Expected(v));

  bool ascii = true;
  for (unsigned char c : lines + rest) ascii = ascii && c < 0x80;
  if (ascii) {
    fuzz::WriteFile(path, Utf16(lines + rest));
    FUZZ_CHECK(iniMod::ReadProfileString(path, s, k, "\x01") == Expected(v));
  }
  return 0;
}
