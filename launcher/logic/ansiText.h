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

// ASCII letters upper-cased; two-byte characters left whole.
template <typename IsLead>
std::string UpperAscii(std::string text, IsLead isLead) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isLead(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
  }
  return text;
}

}  // namespace launcher::ansiText
