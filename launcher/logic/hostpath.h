// File names as the launcher builds them use backslashes. On Windows they go
// to the system as they are; the native build maps them onto its own
// separator so the same logic opens the same files there.
#pragma once

#include <string>

namespace launcher {

inline std::string HostPath(std::string path) {
#ifndef _WIN32
  for (char& c : path)
    if (c == '\\') c = '/';
#endif
  return path;
}

}  // namespace launcher
