#include "pictureFile.h"

#include <algorithm>
#include <cstdint>

namespace launcher::pictureFile {

namespace {

std::uint32_t U16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }

constexpr std::uint64_t kFileHeader = 14;  // "BM", file size, two reserved words, offset of the pixels
constexpr std::uint32_t kCoreHeader = 12;  // BITMAPCOREHEADER
constexpr std::uint32_t kInfoHeader = 40;  // BITMAPINFOHEADER; later headers are longer
enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5, AlphaBitFields = 6 };

}  // namespace

bool BitmapFitsFile(const unsigned char* data, std::size_t size) {
  if (size < 2 || data[0] != 'B' || data[1] != 'M') return true;
  const std::uint64_t length = size;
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

  // The colour masks follow a plain info header; later headers hold them.
  std::uint64_t end = kFileHeader + headerSize;
  if (headerSize == kInfoHeader && compression == BitFields) end += 12;
  if (headerSize == kInfoHeader && compression == AlphaBitFields) end += 16;
  // The palette: the colours the header counts (at most 256 are read), or
  // for want of a count every colour of 8 bits or fewer.
  const std::uint64_t entries =
      coloursUsed ? std::min<std::uint64_t>(coloursUsed, 256) : (bitCount >= 1 && bitCount <= 8 ? 1u << bitCount : 0);
  end += entries * entryBytes;
  if (end > length || pixelsAt > length) return false;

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

}  // namespace launcher::pictureFile
