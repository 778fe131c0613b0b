#include "iniMod.h"

#include "hostpath.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace launcher::iniMod {
namespace {

// Blanks as the profile reader skips them: the C blanks and the DOS
// end-of-file mark that some old files carry. The no-break space is text.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A; }

unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Names and values are C strings inside the profile reader: a NUL byte ends them.
std::string UpToNul(std::string s) {
  std::size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

// The value as the caller receives it: a value wholly in matching quotation
// marks (double or single) loses them, then it is cut to the buffer. The
// closing mark is dropped by taking one character off what was copied, so a
// quoted value that just fills the buffer loses its last character too.
std::string Deliver(const std::string& value) {
  std::string v = value;
  bool quoted = v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0];
  if (quoted) v.erase(0, 1);
  std::string out = v.substr(0, kMaxValue);
  if (quoted && kMaxValue + 1 >= v.size()) out.pop_back();
  return out;
}

// Looks key up in the first section called section. Empty when the file, the
// section or the key is missing, or when the key's line has no '='.
std::optional<std::string> Lookup(const std::string& file, const std::string& section,
                                  const std::string& key) {
  // A file that cannot be read (a folder of that name, say) is no file.
  std::FILE* f = std::fopen(HostPath(file).c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

  const std::string wantSection = Trim(UpToNul(section)), wantKey = Trim(UpToNul(key));
  bool inSection = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // CR and LF both end a line, so a lone CR starts a new one.
    std::size_t nl = text.find_first_of("\r\n", pos);
    std::size_t end = nl == std::string::npos ? text.size() : nl;
    std::string line = Trim(text.substr(pos, end - pos));
    pos = nl == std::string::npos ? text.size() : nl + 1;
    if (line.empty()) continue;

    if (line[0] == '[') {
      std::size_t close = line.rfind(']');
      if (close != std::string::npos) {
        // Only the first section of that name is searched.
        if (inSection) return std::nullopt;
        std::string name = Trim(UpToNul(line.substr(1, close - 1)));
        inSection = !name.empty() && SameName(name, wantSection);
        continue;
      }
      // A '[' line without ']' is an ordinary line.
    }
    if (!inSection) continue;

    std::size_t eq = line.find('=');
    std::string name = UpToNul(Trim(line.substr(0, eq)));
    if (!SameName(name, wantKey)) continue;
    if (eq == std::string::npos) return std::nullopt;
    return UpToNul(Trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

}  // namespace

std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& def) {
  std::optional<std::string> value = Lookup(file, section, key);
  if (value) return Deliver(*value);
  std::string d = UpToNul(def);
  while (!d.empty() && d.back() == ' ') d.pop_back();
  return Deliver(d);
}

std::string ReadINI(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& def) {
#ifdef _WIN32
  char buffer[kMaxValue + 1];
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer,
                                     sizeof buffer, file.c_str());
  if (n == 0) return std::string();
  // The count is what the call delivered; the terminating zero is not searched for.
  return std::string(buffer, n < sizeof buffer ? n : sizeof buffer - 1);
#else
  return ReadProfileString(file, section, key, def);
#endif
}

std::vector<std::string> ReadEntries(const std::function<std::string(const std::string&)>& readKey,
                                     const std::string& prefix) {
  std::vector<std::string> entries;
  // The index is a 16-bit counter: a list holds at most 32768 entries.
  for (int i = 0; i <= 32767; ++i) {
    std::string value = readKey(prefix + std::to_string(i) + "]");
    if (value.empty()) break;
    entries.push_back(value);
  }
  return entries;
}

std::vector<std::string> ReadList(const std::string& file, const std::string& section,
                                  const std::string& prefix) {
  return ReadEntries([&](const std::string& key) { return ReadINI(file, section, key, ""); }, prefix);
}

bool IsTrue(const std::string& value) { return SameName(value, "TRUE"); }

std::optional<double> ToNumber(const std::string& text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  const std::string s = text.substr(b, e - b);
  if (s.empty()) return std::nullopt;

  auto hexDigit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (s.size() >= 3 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
    if (s.size() > 10) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
      int d = hexDigit(s[i]);
      if (d < 0) return std::nullopt;
      v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return static_cast<double>(static_cast<std::int32_t>(v));
  }

  // sign, digits, optional fraction, optional exponent; nothing else.
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - start;
  };
  if (s[i] == '+' || s[i] == '-') ++i;
  std::size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  return std::strtod(s.c_str(), nullptr);
}

namespace {
// Rounds to the nearest integer, halves to the even one, and checks the range
// after rounding (so -32768.5 still fits 16 bits and 32767.5 does not).
std::optional<double> RoundInRange(const std::string& text, double lo, double hi) {
  std::optional<double> n = ToNumber(text);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  double r = *n - std::floor(*n) == 0.5 ? 2.0 * std::floor((*n + 0.5) / 2.0) : std::round(*n);
  if (r < lo || r > hi) return std::nullopt;
  return r;
}
}  // namespace

std::optional<std::int16_t> ToInt16(const std::string& text) {
  std::optional<double> r = RoundInRange(text, -32768.0, 32767.0);
  if (!r) return std::nullopt;
  return static_cast<std::int16_t>(*r);
}

double OptionNumber(const std::string& text) { return ToNumber(text).value_or(0.0); }

std::optional<std::uint32_t> ToOleColour(const std::string& text) {
  std::optional<double> r = RoundInRange(text, -2147483648.0, 2147483647.0);
  if (!r) return std::nullopt;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(*r));
}

}  // namespace launcher::iniMod
