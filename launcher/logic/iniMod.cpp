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

// The profile reader works in UTF-16, as the system's does: the file is
// decoded by its byte-order mark (UTF-8, UTF-16 little- or big-endian) or
// else from the ANSI code page, names are compared in UTF-16, and the value
// goes back to the ANSI code page on its way out.
using Wide = std::u16string;

#ifdef _WIN32
Wide Decode(const std::string& bytes, UINT codePage) {
  const std::wstring wide = Widen(bytes, codePage);
  return Wide(wide.begin(), wide.end());
}
Wide FromAnsi(const std::string& bytes) { return Decode(bytes, CP_ACP); }
Wide FromUtf8(const std::string& bytes) { return Decode(bytes, CP_UTF8); }

std::string ToAnsi(const Wide& wide) { return Narrow(std::wstring(wide.begin(), wide.end()), CP_ACP); }
#else
// Without a system code page the native build takes the Western one,
// Windows-1252: its bytes 0x80-0x9F are these characters (the five it leaves
// undefined stand for themselves), every other byte is the character of the
// same number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

Wide FromAnsi(const std::string& bytes) {
  Wide wide;
  for (unsigned char b : bytes) wide += b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  return wide;
}

// A character the code page lacks becomes '?', each half of a surrogate pair
// too.
std::string ToAnsi(const Wide& wide) {
  std::string bytes;
  for (char16_t c : wide) {
    char out = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out = static_cast<char>(c);
    } else {
      for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) out = static_cast<char>(0x80 + i);
    }
    bytes += out;
  }
  return bytes;
}

// UTF-8 to UTF-16. A byte that cannot start a character, and a sequence cut
// short or leading outside Unicode (overlong, a surrogate, above U+10FFFF),
// become U+FFFD: the bytes up to the one that shows the fault go with it, a
// byte that is no continuation byte starts afresh.
Wide FromUtf8(const std::string& bytes) {
  Wide wide;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i++]);
    if (lead < 0x80) {
      wide += static_cast<char16_t>(lead);
      continue;
    }
    int follow = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : 0;
    std::uint32_t cp = lead & (follow == 1 ? 0x1F : follow == 2 ? 0x0F : 0x07);
    bool ok = follow > 0;
    for (int k = 0; ok && k < follow; ++k) {
      const unsigned char b = i < n ? static_cast<unsigned char>(bytes[i]) : 0;
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      ++i;
      if (k == 0 && ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b >= 0xA0) || (lead == 0xF0 && b < 0x90) ||
                     (lead == 0xF4 && b >= 0x90)))
        ok = false;
      cp = cp << 6 | (b & 0x3F);
    }
    if (!ok) {
      wide += u'\uFFFD';
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (cp >> 10));
      wide += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      wide += static_cast<char16_t>(cp);
    }
  }
  return wide;
}
#endif

// UTF-16 after its byte-order mark. An odd last byte is half a character,
// which the code page cannot show either.
Wide FromUtf16(const std::string& bytes, bool bigEndian) {
  Wide wide;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    wide += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  if (bytes.size() % 2) wide += u'\uFFFD';
  return wide;
}

Wide DecodeFile(const std::string& bytes) {
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return FromUtf8(bytes.substr(3));
  if (bytes.compare(0, 2, "\xFF\xFE") == 0) return FromUtf16(bytes.substr(2), false);
  if (bytes.compare(0, 2, "\xFE\xFF") == 0) return FromUtf16(bytes.substr(2), true);
  return FromAnsi(bytes);
}

// Blanks as the profile reader skips them: the C blanks and the DOS
// end-of-file mark that some old files carry. The no-break space is text.
bool IsBlank(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A; }

char16_t Fold(char16_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

char16_t Unit(char c) { return static_cast<unsigned char>(c); }
char16_t Unit(char16_t c) { return c; }

template <typename Text>
bool SameName(const Text& a, const Text& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(Unit(a[i])) != Fold(Unit(b[i]))) return false;
  return true;
}

Wide Trim(const Wide& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Names and values are C strings inside the profile reader: a NUL ends them.
template <typename Text>
Text UpToNul(Text s) {
  std::size_t nul = s.find(typename Text::value_type(0));
  if (nul != Text::npos) s.resize(nul);
  return s;
}

// The value as the caller receives it: a value wholly in matching quotation
// marks (double or single) loses them, then it is cut to the buffer. The
// closing mark is dropped by taking one character off what was copied, so a
// quoted value that just fills the buffer loses its last character too.
template <typename Text>
Text Deliver(const Text& value) {
  Text v = value;
  bool quoted = v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0];
  if (quoted) v.erase(0, 1);
  Text out = v.substr(0, kMaxValue);
  if (quoted && kMaxValue + 1 >= v.size()) out.pop_back();
  return out;
}

// Looks key up in the first section called section. Empty when the file, the
// section or the key is missing, or when the key's line has no '='. Lines
// before the first section header form a section of their own whose name is
// empty.
std::optional<Wide> Lookup(const std::string& file, const std::string& section, const std::string& key) {
  // A file that cannot be read (a folder of that name, say) is no file.
  std::FILE* f = OpenFile(file, L"rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  const Wide text = DecodeFile(bytes);

  const Wide wantSection = Trim(FromAnsi(UpToNul(section))), wantKey = Trim(FromAnsi(UpToNul(key)));
  bool inSection = wantSection.empty();
  std::size_t pos = 0;
  while (pos < text.size()) {
    // CR and LF both end a line, so a lone CR starts a new one.
    std::size_t nl = text.find_first_of(u"\r\n", pos);
    std::size_t end = nl == Wide::npos ? text.size() : nl;
    Wide line = Trim(text.substr(pos, end - pos));
    pos = nl == Wide::npos ? text.size() : nl + 1;
    if (line.empty()) continue;

    if (line[0] == '[') {
      std::size_t close = line.rfind(u']');
      if (close != Wide::npos) {
        // Only the first section of that name is searched.
        if (inSection) return std::nullopt;
        Wide name = Trim(UpToNul(line.substr(1, close - 1)));
        inSection = !name.empty() && SameName(name, wantSection);
        continue;
      }
      // A '[' line without ']' is an ordinary line.
    }
    if (!inSection) continue;

    std::size_t eq = line.find(u'=');
    Wide name = UpToNul(Trim(line.substr(0, eq)));
    if (!SameName(name, wantKey)) continue;
    if (eq == Wide::npos) return std::nullopt;
    return UpToNul(Trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

}  // namespace

std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& def) {
  std::optional<Wide> value = Lookup(file, section, key);
  // The value is cut to the buffer in characters; in a double-byte code page
  // its bytes may be more, and the buffer holds no more of them.
  if (value) return ToAnsi(Deliver(*value)).substr(0, kMaxValue);
  // Trailing blanks of the default go, but a default of blanks keeps one.
  std::string d = UpToNul(def);
  while (d.size() > 1 && d.back() == ' ') d.pop_back();
  return Deliver(d);
}

std::string ReadINI(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& def) {
#ifdef _WIN32
  // The wide call, as the ANSI one works inside, for a file name the ANSI
  // code page may not spell (hostpath.h); section, key, default and value
  // pass through the ANSI code page as with the ANSI call, the value cut to
  // its first 511 bytes.
  wchar_t buffer[kMaxValue + 1];
  const std::wstring s = Widen(section, CP_ACP), k = Widen(key, CP_ACP), d = Widen(def, CP_ACP);
  DWORD n = GetPrivateProfileStringW(s.c_str(), k.c_str(), d.c_str(), buffer, kMaxValue + 1, WidePath(file).c_str());
  if (n == 0) return std::string();
  // The count is what the call delivered; the terminating zero is not searched for.
  return Narrow(std::wstring(buffer, n < kMaxValue ? n : kMaxValue), CP_ACP).substr(0, kMaxValue);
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

bool IsTrue(const std::string& value) { return SameName(value, std::string("TRUE")); }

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
