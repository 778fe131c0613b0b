// Shared pieces of the launcher's fuzz targets: a check that stops the run
// (libFuzzer keeps the input that broke it), a scratch file, and input split
// into fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "hostpath.h"

namespace launcher::fuzz {

#define FUZZ_CHECK(cond)                                                              \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

// A file of this process in the launcher's own path form (backslashes), in
// memory when the system has a RAM disk.
inline std::string ScratchPath(const char* name) {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "\\dev\\shm\\" : "\\tmp\\";
  return dir + std::string("launcher-fuzz-") + std::to_string(getpid()) + "-" + name;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(HostPath(path).c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  FUZZ_CHECK(std::fclose(f) == 0);
}

// The input read field by field: each field ends at the next separator byte,
// the last one takes the rest.
class Fields {
 public:
  Fields(const std::uint8_t* data, std::size_t size) : text_(reinterpret_cast<const char*>(data), size) {}
  std::string Next(char separator = '\n') {
    std::size_t end = text_.find(separator, pos_);
    if (end == std::string::npos) end = text_.size();
    std::string field = text_.substr(pos_, end - pos_);
    pos_ = end < text_.size() ? end + 1 : end;
    return field;
  }
  std::string Rest() {
    std::string rest = text_.substr(pos_);
    pos_ = text_.size();
    return rest;
  }
  std::uint32_t Word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4 && pos_ < text_.size(); ++i) w |= static_cast<std::uint32_t>(static_cast<unsigned char>(text_[pos_++])) << (8 * i);
    return w;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace launcher::fuzz
