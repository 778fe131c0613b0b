// Reading the launcher's INI files and converting their values.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher::iniMod {

// The longest value ReadINI delivers; longer values are cut to this.
constexpr std::size_t kMaxValue = 511;

// The one way the launcher reads Launcher.INI and Settings.INI. Reads file
// afresh on every call (nothing is cached). Section and key match without
// regard to case; blanks around key and value are dropped; a value wholly in
// quotation marks loses them; the first occurrence of a key counts; a missing
// file, section or key yields def; a present key with an empty value yields
// empty text. On Windows this is GetPrivateProfileStringA; elsewhere a reader
// of our own that follows the same rules.
std::string ReadINI(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& def);

// The reader of our own, on every platform (the Windows tests compare it with
// GetPrivateProfileStringA).
std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& key, const std::string& def);

// Entries of a list section: prefix "Res[" reads "Res[0]", "Res[1]", ... up to
// the first missing or empty one.
std::vector<std::string> ReadList(const std::string& file, const std::string& section,
                                  const std::string& prefix);

// The enumeration behind ReadList over any source of values: readKey("Res[0]")
// and so on, up to the first empty value or the last 16-bit index (32767).
std::vector<std::string> ReadEntries(const std::function<std::string(const std::string&)>& readKey,
                                     const std::string& prefix);

// A "Disables" value switches its control off only when it reads TRUE in any case.
bool IsTrue(const std::string& value);

// A number in the launcher's files: blanks around it, an optional sign,
// decimal digits with an optional fraction and exponent, or "&H" with 1 to 8
// hexadecimal digits (a 32-bit two's-complement value, so "&HFFFFFFFF" is -1).
// Empty when the text is not such a number.
std::optional<double> ToNumber(const std::string& text);

// A 16-bit index or state: the number rounded to the nearest integer, halves
// to the even one; empty when it is not a number or outside -32768..32767.
std::optional<std::int16_t> ToInt16(const std::string& text);

// "Option": the number, or 0 when the text is not a number.
double OptionNumber(const std::string& text);

// "Banner Colour" as an OLE colour: a 32-bit integer, decimal or "&H" hex.
// Empty when it is not one.
std::optional<std::uint32_t> ToOleColour(const std::string& text);

// The last system colour index GetSysColor knows (COLOR_MENUBAR).
constexpr int kLastSysColour = 30;

// An OLE colour as a COLORREF: 0x00BBGGRR as it stands, or 0x800000nn for
// system colour nn, looked up with sysColour. Empty for anything else
// (palette forms, an unknown system colour), which leaves the banner as it was.
template <typename SysColour>
std::optional<std::uint32_t> OleToColorRef(std::uint32_t ole, SysColour&& sysColour) {
  if ((ole & 0xFF000000u) == 0) return ole;
  if ((ole & 0xFFFFFF00u) == 0x80000000u && static_cast<int>(ole & 0xFFu) <= kLastSysColour)
    return sysColour(static_cast<int>(ole & 0xFFu));
  return std::nullopt;
}

}  // namespace launcher::iniMod
