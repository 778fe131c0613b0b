// The About text reader on any file: it never fails on a file that exists,
// and shows each line followed by CR LF, a line ending at CR LF or a lone CR.
#include <cstdint>
#include <string>

#include "frmAboutLogic.h"
#include "fuzz_support.h"

using namespace launcher;

namespace {

// The rule, written out plainly: CR LF and a lone CR become CR LF; anything
// else is kept; a last line without a break gets one.
std::string Shown(const std::string& bytes) {
  std::string out;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      out += "\r\n";
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      open = false;
    } else {
      out += bytes[i];
      open = true;
    }
  }
  if (open) out += "\r\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchPath("about.txt");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(path, bytes);
  const AboutText about = ReadAboutText(path);
  FUZZ_CHECK(about.ok);
  FUZZ_CHECK(about.text == Shown(bytes));
  FUZZ_CHECK(about.text.empty() || about.text.compare(about.text.size() - 2, 2, "\r\n") == 0);
  return 0;
}
