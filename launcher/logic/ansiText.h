// Walking 8-bit text in the system's ANSI code page by characters.
//
// In a double-byte code page (Japanese, Chinese, Korean Windows) the second
// byte of a character can be any byte from 0x40 up, a backslash or an "X"
// included; searching or upper-casing such text byte by byte would split
// characters. On single-byte code pages every byte is a character.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace launcher::ansiText {

// Whether byte c starts a two-byte character in the system's code page.
inline bool SystemLeadByte(unsigned char c) {
#ifdef _WIN32
  return IsDBCSLeadByte(c) != 0;
#else
  (void)c;
  return false;
#endif
}

// Position of the last single-byte character ch in text, or npos.
template <typename IsLead>
std::size_t FindLast(const std::string& text, char ch, IsLead isLead) {
  std::size_t found = std::string::npos;
  for (std::size_t i = 0; i < text.size(); i += isLead(static_cast<unsigned char>(text[i])) ? 2 : 1)
    if (text[i] == ch) found = i;
  return found;
}

// Position of the first single-byte character ch in text, or npos.
template <typename IsLead>
std::size_t FindFirst(const std::string& text, char ch, IsLead isLead) {
  for (std::size_t i = 0; i < text.size(); i += isLead(static_cast<unsigned char>(text[i])) ? 2 : 1)
    if (text[i] == ch) return i;
  return std::string::npos;
}

// Text in upper case, one character at a time: upperChar receives each
// character (one byte, or a lead byte with its second byte) and returns it in
// upper case, so a two-byte character is never split.
template <typename IsLead, typename UpperChar>
std::string Upper(const std::string& text, IsLead isLead, UpperChar upperChar) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = isLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    out += upperChar(text.substr(i, n));
    i += n;
  }
  return out;
}

// A one-byte ASCII letter in upper case; anything else unchanged.
inline std::string AsciiUpperChar(std::string ch) {
  if (ch.size() == 1 && ch[0] >= 'a' && ch[0] <= 'z') ch[0] = static_cast<char>(ch[0] - 'a' + 'A');
  return ch;
}

// One character of the system's code page in upper case by the system's own
// case rules, so a Western code page turns \xE9 into \xC9 as well as a into A.
// A character whose upper case the code page cannot hold stays as it is.
// Without a system code page (the native build) only ASCII letters change.
inline std::string SystemUpperChar(const std::string& ch) {
#ifdef _WIN32
  wchar_t wide[2];
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ch.data(), static_cast<int>(ch.size()), wide, 2);
  if (n <= 0) return ch;
  CharUpperBuffW(wide, static_cast<DWORD>(n));
  char back[8];
  BOOL usedDefault = FALSE;
  const int m = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, n, back, sizeof back, nullptr, &usedDefault);
  if (m <= 0 || usedDefault) return ch;
  return std::string(back, static_cast<std::size_t>(m));
#else
  return AsciiUpperChar(ch);
#endif
}

// Text in the system's code page in upper case, as the system upper-cases it.
inline std::string SystemUpper(const std::string& text) { return Upper(text, SystemLeadByte, SystemUpperChar); }

}  // namespace launcher::ansiText
