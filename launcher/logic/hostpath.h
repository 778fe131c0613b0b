// File names as the launcher builds them, and opening them.
//
// A path is the launcher folder followed by names from Launcher.INI. The
// folder is whatever the system calls it: a player's folder may hold
// characters the ANSI code page cannot spell (a Cyrillic or Chinese name on
// a Western system). On Windows a path is therefore kept in UTF-8 and goes to
// the system's wide-character calls; the names from the files, which are
// ANSI text, are converted on their way into a path (PathFromAnsi). Only the
// backslash separates, and in UTF-8 no byte of a longer character is one.
// The native build keeps paths as bytes and maps the backslashes onto its
// own separator, so the same logic opens the same files there.
#pragma once

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace launcher {

#ifdef _WIN32
// Text of a code page (CP_ACP, CP_UTF8) as UTF-16, and back.
inline std::wstring Widen(const std::string& text, UINT codePage) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}
// Characters the code page lacks become its nearest or its default character.
inline std::string Narrow(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], n, nullptr, nullptr);
  return text;
}

// A path as the system's wide-character calls take it.
inline std::wstring WidePath(const std::string& path) { return Widen(path, CP_UTF8); }
// A path the system gave in wide characters.
inline std::string PathFromWide(const std::wstring& path) { return Narrow(path, CP_UTF8); }
// A file name from Launcher.INI (ANSI text) as a piece of a path.
inline std::string PathFromAnsi(const std::string& name) { return PathFromWide(Widen(name, CP_ACP)); }

inline std::FILE* OpenFile(const std::string& path, const wchar_t* mode) { return _wfopen(WidePath(path).c_str(), mode); }
#else
inline std::string PathFromAnsi(const std::string& name) { return name; }
#endif

// A path with the system's own separator.
inline std::string HostPath(std::string path) {
#ifndef _WIN32
  for (char& c : path)
    if (c == '\\') c = '/';
#endif
  return path;
}

#ifndef _WIN32

// mode: L"rb" or L"wb".
inline std::FILE* OpenFile(const std::string& path, const wchar_t* mode) {
  return std::fopen(HostPath(path).c_str(), mode[0] == L'w' ? "wb" : "rb");
}
#endif

}  // namespace launcher
