#include "pictureFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace launcher::pictureFile {

namespace {

std::uint32_t U16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }

constexpr std::uint64_t kFileHeader = 14;  // "BM", file size, two reserved words, offset of the pixels
constexpr std::uint32_t kCoreHeader = 12;  // BITMAPCOREHEADER
constexpr std::uint32_t kInfoHeader = 40;  // BITMAPINFOHEADER; later headers are longer
enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5, AlphaBitFields = 6 };

// Whether the first 8 bytes start a picture the loader knows by its first
// bytes: GIF, bitmap, JPEG, enhanced metafile, icon, cursor.
bool KnownStart(const unsigned char* p) {
  const std::uint32_t first = U32(p);
  return std::memcmp(p, "GIF8", 4) == 0 || (p[0] == 'B' && p[1] == 'M') || (p[0] == 0xFF && p[1] == 0xD8) ||
         first == 1 || first == 0x10000 || first == 0x20000;
}

// The bitmap check over the picture's own bytes.
bool BitmapFits(const unsigned char* data, std::uint64_t length) {
  if (length < kFileHeader + 4) return false;
  const std::uint64_t pixelsAt = U32(data + 10);
  const std::uint32_t headerSize = U32(data + kFileHeader);
  if (kFileHeader + headerSize > length) return false;

  const unsigned char* h = data + kFileHeader;
  std::uint64_t width = 0, height = 0, bitCount = 0, compression = Rgb, imageSize = 0, coloursUsed = 0;
  std::uint64_t entryBytes = 4;
  if (headerSize == kCoreHeader) {
    width = U16(h + 4);
    height = U16(h + 6);
    bitCount = U16(h + 10);
    entryBytes = 3;
  } else if (headerSize >= kInfoHeader) {
    const auto signedWidth = static_cast<std::int32_t>(U32(h + 4));
    const auto signedHeight = static_cast<std::int64_t>(static_cast<std::int32_t>(U32(h + 8)));
    // A bitmap of no width, or of a negative one, holds no pixel rows to read.
    width = signedWidth > 0 ? static_cast<std::uint64_t>(signedWidth) : 0;
    height = static_cast<std::uint64_t>(signedHeight < 0 ? -signedHeight : signedHeight);  // negative: top-down
    bitCount = U16(h + 14);
    compression = U32(h + 16);
    imageSize = U32(h + 20);
    coloursUsed = U32(h + 32);
  } else {
    return true;  // a header of another kind: the loader reads it its own way or refuses it
  }

  // The colour masks are read from bytes 40 to 51 of the bitmap header (to
  // 55 with an alpha mask) whatever its size: behind a plain info header,
  // partly behind a header of 41 to 51 bytes, inside a longer one. The
  // palette follows the header, and the masks of a plain info header.
  std::uint64_t masksEnd = 0, paletteAt = kFileHeader + headerSize;
  if (compression == BitFields || compression == AlphaBitFields) {
    masksEnd = kFileHeader + kInfoHeader + (compression == BitFields ? 12 : 16);
    if (headerSize == kInfoHeader) paletteAt = masksEnd;
  }
  // The palette: the colours the header counts (at most 256 are read), or
  // for want of a count every colour of 8 bits or fewer.
  const std::uint64_t entries =
      coloursUsed ? std::min<std::uint64_t>(coloursUsed, 256) : (bitCount >= 1 && bitCount <= 8 ? 1u << bitCount : 0);
  if (std::max(masksEnd, paletteAt + entries * entryBytes) > length || pixelsAt > length) return false;

  std::uint64_t pixelBytes = 0;
  if (compression == Rgb || compression == BitFields || compression == AlphaBitFields) {
    // Rows of whole 32-bit words.
    const std::uint64_t stride = (width * bitCount + 31) / 32 * 4;
    if (height > 0 && stride > length) return false;  // (and stride * height cannot overflow below)
    pixelBytes = stride * height;
  } else if (compression == Rle8 || compression == Rle4 || compression == Jpeg || compression == Png) {
    pixelBytes = imageSize;  // 0: the header gives no length to check
  }
  return pixelsAt + pixelBytes <= length;
}

}  // namespace

Picture PictureBytes(const unsigned char* data, std::size_t size) {
  if (size >= 8) {
    const std::uint64_t stated = U32(data + 4);
    // A saved picture: "lt\0\0" and the length of the picture behind it.
    if (std::memcmp(data, "lt\0\0", 4) == 0 && stated + 8 <= size) return {data + 8, static_cast<std::size_t>(stated)};
    // The loader takes any other 8 bytes as such a header when they start no
    // picture it knows and give a length no larger than the file; it reads
    // what the file holds of that length.
    if (!KnownStart(data) && stated != 0 && stated <= size)
      return {data + 8, static_cast<std::size_t>(std::min<std::uint64_t>(stated, size - 8))};
  }
  return {data, size};
}

bool BitmapFitsFile(const unsigned char* data, std::size_t size) {
  const Picture picture = PictureBytes(data, size);
  if (picture.size < 2 || picture.data[0] != 'B' || picture.data[1] != 'M') return true;
  return BitmapFits(picture.data, picture.size);
}

}  // namespace launcher::pictureFile
