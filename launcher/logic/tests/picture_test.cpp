// The corner picture's bitmap check: a bitmap file shorter than its own
// headers say is refused before the loader reads past its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pictureFile.h"

namespace {

using launcher::pictureFile::BitmapFitsFile;

bool Fits(const std::string& bytes) {
  return BitmapFitsFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

struct Layout {
  std::uint32_t headerSize = 40;  // 12: core header
  std::int32_t width = 5, height = 3;
  std::uint32_t bitCount = 24, compression = 0, coloursUsed = 0;
  std::uint32_t maskBytes = 0;     // colour masks after a 40-byte header
  std::uint32_t paletteBytes = 0;  // bytes of palette written
  std::uint32_t pixelBytes = 0;    // bytes of pixels written (and the image size of a compressed one)
};

// A whole bitmap file as its headers describe it.
std::string Bitmap(const Layout& l) {
  std::string info;
  Put32(info, l.headerSize);
  if (l.headerSize == 12) {
    Put16(info, static_cast<std::uint32_t>(l.width));
    Put16(info, static_cast<std::uint32_t>(l.height));
    Put16(info, 1);
    Put16(info, l.bitCount);
  } else {
    Put32(info, static_cast<std::uint32_t>(l.width));
    Put32(info, static_cast<std::uint32_t>(l.height));
    Put16(info, 1);
    Put16(info, l.bitCount);
    Put32(info, l.compression);
    Put32(info, l.compression == 0 ? 0 : l.pixelBytes);
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, l.coloursUsed);
    Put32(info, 0);
    info.resize(l.headerSize, '\0');  // the rest of a longer header
  }
  const std::uint32_t pixelsAt = 14 + l.headerSize + l.maskBytes + l.paletteBytes;
  std::string file = "BM";
  Put32(file, pixelsAt + l.pixelBytes);
  Put32(file, 0);
  Put32(file, pixelsAt);
  file += info;
  file.append(l.maskBytes + l.paletteBytes, '\x11');
  file.append(l.pixelBytes, '\x22');
  return file;
}

// Kinds of bitmap, each complete; stride: bytes of a row in whole words.
const struct Kind {
  const char* what;
  Layout layout;
} kKinds[] = {
    {"24-bit, 5 by 3 (rows padded to 16 bytes)", {40, 5, 3, 24, 0, 0, 0, 0, 16 * 3}},
    {"24-bit top-down", {40, 5, -3, 24, 0, 0, 0, 0, 16 * 3}},
    {"8-bit with a full palette", {40, 4, 2, 8, 0, 0, 0, 256 * 4, 4 * 2}},
    {"8-bit with the 16 colours it counts", {40, 4, 2, 8, 0, 16, 0, 16 * 4, 4 * 2}},
    {"1-bit core header, 3-byte palette", {12, 9, 2, 1, 0, 0, 0, 2 * 3, 4 * 2}},
    {"8-bit core header, 256 3-byte colours", {12, 1, 1, 8, 0, 0, 0, 256 * 3, 4}},
    {"16-bit with colour masks", {40, 3, 2, 16, 3, 0, 12, 0, 8 * 2}},
    {"16-bit, 44-byte header, masks partly behind it", {44, 3, 2, 16, 3, 0, 8, 0, 8 * 2}},
    {"32-bit with a version 5 header", {124, 2, 2, 32, 3, 0, 0, 0, 8 * 2}},
    // The masks of version 4 and 5 headers lie inside them, nothing after.
    {"32-bit, 1 by 1, version 4 header with masks", {108, 1, 1, 32, 3, 0, 0, 0, 4}},
    {"32-bit, 1 by 1, version 5 header with masks", {124, 1, 1, 32, 3, 0, 0, 0, 4}},
    {"8-bit run-length coded", {40, 4, 4, 8, 1, 0, 0, 256 * 4, 10}},
    {"4-bit run-length coded", {40, 4, 4, 4, 2, 0, 0, 16 * 4, 10}},
    {"8-bit counting 1000 colours, 256 read", {40, 1, 1, 8, 0, 1000, 0, 256 * 4, 4}},
    {"negative width: headers only, no rows", {40, -5, 3, 24, 0, 0, 0, 0, 0}},
    {"no bit count, 16 colours counted", {40, 4, 2, 0, 0, 16, 0, 16 * 4, 0}},
};

TEST(CornerPicture, ACompleteBitmapFitsAndOneByteLessDoesNot) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.what);
    const std::string whole = Bitmap(k.layout);
    EXPECT_TRUE(Fits(whole));
    EXPECT_TRUE(Fits(whole + "trailing bytes"));
    // Cut anywhere: in the file header, the bitmap header, the masks, the
    // palette or the pixels.
    for (std::size_t n = 2; n < whole.size(); ++n)
      EXPECT_FALSE(Fits(whole.substr(0, n))) << "cut to " << n << " of " << whole.size();
  }
}

TEST(CornerPicture, OtherFilesAreLeftToTheLoader) {
  EXPECT_TRUE(Fits(""));
  EXPECT_TRUE(Fits("B"));
  EXPECT_TRUE(Fits("GIF89a"));
  EXPECT_TRUE(Fits(std::string("\0\0\1\0", 4)));  // an icon's start
  EXPECT_TRUE(Fits("bm lower case is no bitmap"));
}

TEST(CornerPicture, HeadersThatClaimMoreThanTheFileHolds) {
  struct Case {
    const char* what;
    std::string file;
    bool fits;
  };
  Layout bigPalette{40, 4, 2, 8, 0, 0, 0, 16 * 4, 8};
  bigPalette.coloursUsed = 16;
  std::string pixelsBeyond = Bitmap({40, 5, 3, 24, 0, 0, 0, 0, 48});
  pixelsBeyond[10] = '\x7F';  // pixels said to start 127 bytes in, past the end
  std::string hugeWidth = Bitmap({40, 5, 3, 24, 0, 0, 0, 0, 48});
  hugeWidth.replace(18, 4, std::string("\xFF\xFF\xFF\x7F", 4));  // 2^31 - 1 pixels a row
  std::string lowestHeight = Bitmap({40, 5, 3, 24, 0, 0, 0, 0, 48});
  lowestHeight.replace(22, 4, std::string("\x00\x00\x00\x80", 4));  // -2^31 rows, top-down
  std::string longHeader = Bitmap({40, 5, 3, 24, 0, 0, 0, 0, 48});
  longHeader.replace(14, 4, std::string("\x00\x10\x00\x00", 4));  // a header of 4096 bytes
  std::string manyColours = Bitmap({40, 5, 3, 24, 0, 0, 0, 0, 48});
  manyColours.replace(46, 4, std::string("\x00\x00\x00\x01", 4));  // 2^24 colours: 256 are read
  std::string noWidth = Bitmap({40, 0, 3, 24, 0, 0, 0, 0, 0});
  std::string wrappingRows = Bitmap({40, 5, 3, 24, 0, 0, 0, 0, 48});
  wrappingRows.replace(18, 4, std::string("\x00\x00\x20\x00", 4));  // 2^21 pixels a row
  wrappingRows.replace(22, 4, std::string("\x00\x00\x00\x80", 4));  // 2^31 rows
  wrappingRows.replace(28, 2, std::string("\x00\x80", 2));            // of 32768 bits: 2^64 bytes
  std::string rleWithoutSize = Bitmap({40, 4, 4, 8, 1, 0, 0, 256 * 4, 0});
  const Case cases[] = {
      {"16 colours counted, 16 there", Bitmap(bigPalette), true},
      {"pixels said to start past the end", pixelsBeyond, false},
      {"a row wider than the file", hugeWidth, false},
      {"the lowest height", lowestHeight, false},
      {"a header longer than the file", longHeader, false},
      {"2^24 colours counted, 256 read: 1 KiB more than the file", manyColours, false},
      {"no width, no pixels", noWidth, true},
      {"row size times height wraps 64 bits to 0", wrappingRows, false},
      {"run-length coded without an image size", rleWithoutSize, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Fits(c.file), c.fits) << c.what;
}

// The colour masks are read from bytes 40 to 51 of the bitmap header whatever
// its size: a header of 41 to 51 bytes needs the rest of them after it, even
// where the pixels lie elsewhere (here inside the file header).
TEST(CornerPicture, MasksAreReadFromHeaderBytes40To51WhateverItsSize) {
  for (std::uint32_t headerSize = 40; headerSize <= 52; ++headerSize) {
    SCOPED_TRACE(headerSize);
    const std::uint32_t behind = headerSize < 52 ? 52 - headerSize : 0;  // mask bytes after the header
    for (std::uint32_t written = 0; written <= behind; ++written) {
      std::string file = Bitmap({headerSize, 1, 1, 16, 3, 0, written, 0, 0});
      file.replace(10, 4, std::string(4, '\0'));  // the one 4-byte row: the file's own first bytes
      EXPECT_EQ(Fits(file), written == behind) << written << " mask bytes after the header";
    }
  }
}

// The loader skips a saved picture's header ("lt\0\0" and a length), and any
// 8 bytes that start no known picture and give a length within the file; the
// bitmap behind them is checked against the bytes the loader takes.
TEST(CornerPicture, ABitmapBehindAHeaderIsCheckedAsTheLoaderTakesIt) {
  auto header = [](const char* magic, std::size_t length) {
    std::string h(magic, 4);
    Put32(h, static_cast<std::uint32_t>(length));
    return h;
  };
  for (const char* magic : {"lt\0\0", "\x12\x34\x56\x78"}) {
    SCOPED_TRACE(magic[0] == 'l' ? "saved picture" : "other 8 bytes");
    for (const Kind& k : kKinds) {
      SCOPED_TRACE(k.what);
      const std::string whole = Bitmap(k.layout);
      EXPECT_TRUE(Fits(header(magic, whole.size()) + whole));
      EXPECT_TRUE(Fits(header(magic, whole.size()) + whole + "trailing bytes"));
      for (std::size_t n = 2; n < whole.size(); ++n) {
        // Cut short, or whole but with a length that takes less of it.
        EXPECT_FALSE(Fits(header(magic, n) + whole.substr(0, n))) << "cut to " << n;
        EXPECT_FALSE(Fits(header(magic, n) + whole)) << "length " << n;
      }
    }
  }
  // A 64 by 64 24-bit bitmap with 8 bytes in front, cut short.
  const std::string big = Bitmap({40, 64, 64, 24, 0, 0, 0, 0, 64 * 3 * 64});
  EXPECT_FALSE(Fits(header("\x01\x02\x03\x04", 1000) + big.substr(0, 1000)));
  EXPECT_TRUE(Fits(header("\x01\x02\x03\x04", big.size()) + big));
  // Beyond the 8 bytes the other header's length may run past the end; the
  // loader has what the file holds.
  EXPECT_TRUE(Fits(header("\x01\x02\x03\x04", big.size() + 8) + big));
  EXPECT_FALSE(Fits(header("\x01\x02\x03\x04", big.size() + 7) + big.substr(0, big.size() - 1)));

  struct Case {
    const char* what;
    std::string file;
  };
  // The file is its own picture, left to the loader (which refuses these).
  const Case leftToTheLoader[] = {
      {"a saved picture's length past the end", header("lt\0\0", big.size() + 9) + big.substr(0, 100)},
      {"another header's length past the end", header("\x01\x02\x03\x04", 109) + big.substr(0, 100)},
      {"a zero length", header("\x01\x02\x03\x04", 0) + big.substr(0, 100)},
      {"an icon's first bytes", header("\0\0\1\0", 100) + big.substr(0, 100)},
      {"a cursor's first bytes", header("\0\0\2\0", 100) + big.substr(0, 100)},
      {"a metafile's first bytes", header("\1\0\0\0", 100) + big.substr(0, 100)},
      {"a GIF's first bytes", header("GIF8", 100) + big.substr(0, 100)},
      {"a JPEG's first bytes", header("\xFF\xD8\xFF\xE0", 100) + big.substr(0, 100)},
  };
  for (const Case& c : leftToTheLoader) EXPECT_TRUE(Fits(c.file)) << c.what;
}

}  // namespace
