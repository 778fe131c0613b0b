// Small picture files for the corner picture: solid colours, so a test can
// tell by one pixel that the picture was drawn.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// A bottom-up BMP file: its headers, the palette, then height copies of row
// (padded to whole 32-bit words).
inline std::string BitmapFile(int width, int height, WORD bitCount, const std::string& palette,
                              const std::string& row) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = bitCount;
  info.biSizeImage = static_cast<DWORD>(row.size() * static_cast<size_t>(height));
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = static_cast<DWORD>(sizeof file + sizeof info + palette.size());
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  bytes += palette;
  for (int y = 0; y < height; ++y) bytes += row;
  return bytes;
}

// A bottom-up 24-bit BMP file of one colour.
inline std::string SolidBitmap(int width, int height, COLORREF colour) {
  std::string row(static_cast<size_t>((width * 3 + 3) & ~3), '\0');
  for (int x = 0; x < width; ++x) {
    row[static_cast<size_t>(x * 3)] = static_cast<char>(GetBValue(colour));
    row[static_cast<size_t>(x * 3 + 1)] = static_cast<char>(GetGValue(colour));
    row[static_cast<size_t>(x * 3 + 2)] = static_cast<char>(GetRValue(colour));
  }
  return BitmapFile(width, height, 24, "", row);
}

// A bottom-up 8-bit BMP file with a palette of 256 colours, every pixel
// showing entry 1, which is colour.
inline std::string PaletteBitmap(int width, int height, COLORREF colour) {
  std::string palette(256 * 4, '\0');
  palette[4] = static_cast<char>(GetBValue(colour));
  palette[5] = static_cast<char>(GetGValue(colour));
  palette[6] = static_cast<char>(GetRValue(colour));
  std::string row(static_cast<size_t>((width + 3) & ~3), '\0');
  for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = '\1';
  return BitmapFile(width, height, 8, palette, row);
}

// An icon file with one 32-bit image of one colour, fully opaque.
inline std::string SolidIcon(int size, COLORREF colour) {
  const int maskStride = ((size + 31) / 32) * 4;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = size;
  info.biHeight = size * 2;  // colour image and mask, one above the other
  info.biPlanes = 1;
  info.biBitCount = 32;
  const DWORD imageBytes = static_cast<DWORD>(sizeof info + size * size * 4 + maskStride * size);
  std::string bytes;
  auto put16 = [&](unsigned v) { bytes += static_cast<char>(v & 0xFF), bytes += static_cast<char>(v >> 8); };
  auto put32 = [&](DWORD v) { put16(v & 0xFFFF), put16(v >> 16); };
  put16(0), put16(1), put16(1);  // reserved, type icon, one image
  bytes += static_cast<char>(size), bytes += static_cast<char>(size), bytes += '\0', bytes += '\0';
  put16(1), put16(32), put32(imageBytes), put32(6 + 16);  // planes, bits, size, offset
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  for (int i = 0; i < size * size; ++i) {
    bytes += static_cast<char>(GetBValue(colour));
    bytes += static_cast<char>(GetGValue(colour));
    bytes += static_cast<char>(GetRValue(colour));
    bytes += static_cast<char>(0xFF);
  }
  bytes.append(static_cast<size_t>(maskStride * size), '\0');  // mask: every pixel shown
  return bytes;
}

// An 8 by 6 GIF, all pure blue (made with ImageMagick).
inline const std::string kBlueGif8x6(
    "\x47\x49\x46\x38\x39\x61\x08\x00\x06\x00\xf0\x00\x00\x00\x00\xff\x00\x00"
    "\x00\x21\xf9\x04\x00\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x08\x00\x06\x00"
    "\x00\x02\x06\x84\x8f\xa9\xcb\x7d\x05\x00\x3b",
    47);

// An 8 by 8 JPEG, pure green before compression (made with ImageMagick).
inline const std::string kGreenJpeg8x8(
    "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01"
    "\x00\x00\xff\xdb\x00\x43\x00\x02\x01\x01\x01\x01\x01\x02\x01\x01\x01\x02"
    "\x02\x02\x02\x02\x04\x03\x02\x02\x02\x02\x05\x04\x04\x03\x04\x06\x05\x06"
    "\x06\x06\x05\x06\x06\x06\x07\x09\x08\x06\x07\x09\x07\x06\x06\x08\x0b\x08"
    "\x09\x0a\x0a\x0a\x0a\x0a\x06\x08\x0b\x0c\x0b\x0a\x0c\x09\x0a\x0a\x0a\xff"
    "\xdb\x00\x43\x01\x02\x02\x02\x02\x02\x02\x05\x03\x03\x05\x0a\x07\x06\x07"
    "\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a"
    "\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a"
    "\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\xff\xc0\x00\x11"
    "\x08\x00\x08\x00\x08\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01\xff\xc4\x00"
    "\x14\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x07\xff\xc4\x00\x14\x10\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\xff\xc4\x00\x14\x01\x01\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x09\xff\xc4\x00\x14\x11\x01\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xda\x00\x0c\x03"
    "\x01\x00\x02\x11\x03\x11\x00\x3f\x00\x58\x15\xe1\x4d\xff\xd9",
    285);

}  // namespace e2e
