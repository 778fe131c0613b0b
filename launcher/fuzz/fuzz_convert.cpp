// The value conversions of the launcher's files, on any text: numbers, "&H"
// hex, colours, 16-bit indexes, "TRUE", path parts and the game's parameter
// string, each checked against what it must give.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "frmMainLogic.h"
#include "fuzz_support.h"
#include "iniMod.h"
#include "varMod.h"

using namespace launcher;
using launcher::fuzz::Fields;

namespace {

std::string Hex(std::uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

void CheckText(const std::string& text) {
  const std::optional<double> n = iniMod::ToNumber(text);
  const std::optional<std::int16_t> i = iniMod::ToInt16(text);
  if (i) {
    // Rounded to the nearest integer, halves to the even one.
    FUZZ_CHECK(n && std::isfinite(*n));
    FUZZ_CHECK(std::fabs(*n - *i) <= 0.5);
    if (std::fabs(*n - *i) == 0.5) FUZZ_CHECK(*i % 2 == 0);
  } else if (n && std::isfinite(*n) && *n > -32768.5 && *n < 32767.5) {
    FUZZ_CHECK(false && "a number in the 16-bit range was refused");
  }
  FUZZ_CHECK(iniMod::OptionNumber(text) == n.value_or(0.0) || (n && std::isnan(*n)));

  const std::optional<std::uint32_t> ole = iniMod::ToOleColour(text);
  if (ole) {
    FUZZ_CHECK(n && std::fabs(*n - static_cast<double>(static_cast<std::int32_t>(*ole))) <= 0.5);
    auto sys = [](int index) { return 0x00C00000u | static_cast<std::uint32_t>(index); };
    if (auto ref = iniMod::OleToColorRef(*ole, sys)) {
      FUZZ_CHECK((*ole & 0xFF000000u) == 0 ? *ref == *ole : *ref == sys(static_cast<int>(*ole & 0xFF)));
    }
  }

  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  FUZZ_CHECK(iniMod::IsTrue(text) == (upper == "TRUE"));

  const std::string pathPart = varMod::GetPathPart(text), filePart = varMod::GetFilePart(text);
  if (text.find('\\') == std::string::npos) {
    FUZZ_CHECK(pathPart.empty() && filePart.empty());
  } else {
    FUZZ_CHECK(pathPart + filePart == text);
    FUZZ_CHECK(!pathPart.empty() && pathPart.back() == '\\');
    FUZZ_CHECK(filePart.find('\\') == std::string::npos);
  }

  // Natively the code page is single-byte: the first X of the upper-cased
  // entry divides width from height.
  Choice choice;
  choice.type = "1";
  choice.resolution = text;
  choice.bpp = "16";
  const std::size_t x = upper.find('X');
  const std::string width = x == std::string::npos ? "640" : upper.substr(0, x);
  const std::string height = x == std::string::npos ? "480" : upper.substr(x + 1);
  FUZZ_CHECK(BuildParameters(choice) == "/TYPE1 /WIDTH" + width + " /HEIGHT" + height + " /BPP16 /ADDIT0");
}

// Numbers written the way a publisher writes them read back as themselves.
void CheckWritten(std::uint32_t word) {
  const auto v32 = static_cast<std::int32_t>(word);
  const auto v16 = static_cast<std::int16_t>(word & 0xFFFF);
  FUZZ_CHECK(iniMod::ToInt16(std::to_string(v16)) == v16);
  FUZZ_CHECK(iniMod::ToInt16(" " + std::to_string(v16) + ".0 ") == v16);
  FUZZ_CHECK(iniMod::ToOleColour(std::to_string(v32)) == word);
  for (int digits : {1, 6, 8})
    if (digits == 8 || word >> (4 * digits) == 0) {
      FUZZ_CHECK(iniMod::ToOleColour("&H" + Hex(word, digits)) == word);
      FUZZ_CHECK(iniMod::ToNumber("&h" + Hex(word, digits)) == static_cast<double>(v32));
    }
  FUZZ_CHECK(!iniMod::ToOleColour("&H1" + Hex(word, 8)));  // nine digits
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fields fields(data, size);
  CheckWritten(fields.Word());
  CheckText(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
