// The corner picture's bitmap check on any file, against a model of what the
// picture loader reads: the loader's steps one by one, each read through a
// reader that notes the farthest byte it touched. The check must pass a file
// exactly when the loader reads nothing past the end of the bytes it takes.
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "pictureFile.h"

namespace {

// Reads of one buffer; beyond its end a read gives 0 and is noted.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}
  std::uint32_t Byte(std::uint64_t at) {
    Touch(at, 1);
    return at < size_ ? data_[at] : 0;
  }
  std::uint32_t Word16(std::uint64_t at) { return Byte(at) | Byte(at + 1) << 8; }
  std::uint32_t Word32(std::uint64_t at) { return Word16(at) | Word16(at + 2) << 16; }
  // A block read of count bytes from at (a palette, the pixel rows);
  // count may be beyond any memory (then it is saturated). The block's
  // start is taken as a pointer into the buffer even for no bytes: a
  // compressed image without a size is read from there to its end mark.
  void Block(std::uint64_t at, std::uint64_t count) { Touch(at, count); }
  bool PastTheEnd() const { return farthest_ > size_; }

 private:
  void Touch(std::uint64_t at, std::uint64_t count) {
    const std::uint64_t end = at + count < at ? UINT64_MAX : at + count;
    if (end > farthest_) farthest_ = end;
  }
  const std::uint8_t* data_;
  std::uint64_t size_;
  std::uint64_t farthest_ = 0;
};

// a * b, or UINT64_MAX when that does not fit.
std::uint64_t SaturatedProduct(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

// The bytes the loader takes as the picture, as it takes them: it reads the
// first 8 bytes; a saved picture's "lt\0\0" with a length that fits the file
// is skipped; a picture it knows by its first bytes, a length of 0 or one
// beyond the file makes the whole file the picture; any other 8 bytes are
// skipped too, and as much of their length read as the file holds.
void LoaderPicture(const std::uint8_t* data, std::size_t size, const std::uint8_t** at, std::uint64_t* length) {
  *at = data;
  *length = size;
  if (size < 8) return;
  std::uint32_t word[2];
  std::memcpy(word, data, 8);  // (the fuzzer runs little-endian)
  const std::uint64_t stated = word[1];
  if (std::memcmp(data, "lt\0\0", 4) == 0 && stated + 8 <= size) {
    *at = data + 8;
    *length = stated;
    return;
  }
  const bool known = std::memcmp(data, "GIF8", 4) == 0 || std::memcmp(data, "BM", 2) == 0 ||
                     std::memcmp(data, "\xFF\xD8", 2) == 0 || word[0] == 1 /* EMR_HEADER */ ||
                     word[0] == 0x10000 /* icon */ || word[0] == 0x20000 /* cursor */;
  if (known || stated > size || stated == 0) return;
  *at = data + 8;
  *length = stated < size - 8 ? stated : size - 8;
}

// What creating the bitmap reads, field by field. A header of a kind the
// loader does not take is read whole, and no further.
void ReadBitmap(Reader& r) {
  r.Word16(0);                                  // "BM"
  const std::uint64_t bits = r.Word32(10);      // bfOffBits
  const std::uint32_t headerSize = r.Word32(14);
  r.Block(14, headerSize);  // the whole header, the later fields of a long one too
  std::uint64_t width, height, bitCount, compression = 0, imageSize = 0, used = 0, entry = 4;
  if (headerSize == 12) {
    width = r.Word16(18);
    height = r.Word16(20);
    r.Word16(22);  // planes
    bitCount = r.Word16(24);
    entry = 3;
  } else if (headerSize >= 40) {
    const std::int32_t w = static_cast<std::int32_t>(r.Word32(18));
    const std::int32_t h = static_cast<std::int32_t>(r.Word32(22));
    width = w > 0 ? static_cast<std::uint64_t>(w) : 0;  // no rows for a negative width
    height = h < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(h)) : static_cast<std::uint64_t>(h);
    bitCount = r.Word16(28);
    compression = r.Word32(30);
    imageSize = r.Word32(34);
    used = r.Word32(46);
  } else {
    return;
  }
  // Masks at header bytes 40 to 51 (55 with alpha), whatever the header's size.
  std::uint64_t colours = 14 + static_cast<std::uint64_t>(headerSize);
  if (compression == 3 || compression == 6) {
    const std::uint64_t masks = compression == 3 ? 3 : 4;
    for (std::uint64_t i = 0; i < masks; ++i) r.Word32(14 + 40 + 4 * i);
    if (headerSize == 40) colours += 4 * masks;
  }
  std::uint64_t entries = used;
  if (entries > 256) entries = 256;
  if (entries == 0 && bitCount >= 1 && bitCount <= 8) entries = std::uint64_t{1} << bitCount;
  r.Block(colours, entries * entry);

  std::uint64_t pixels = 0;
  if (compression == 0 || compression == 3 || compression == 6) {
    const std::uint64_t bitsPerRow = SaturatedProduct(width, bitCount);
    const std::uint64_t rowBytes = bitsPerRow == UINT64_MAX ? UINT64_MAX : (bitsPerRow + 31) / 32 * 4;
    pixels = SaturatedProduct(rowBytes, height);
  } else if (compression == 1 || compression == 2 || compression == 4 || compression == 5) {
    pixels = imageSize;
  }
  r.Block(bits, pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool fits = launcher::pictureFile::BitmapFitsFile(data, size);
  const std::uint8_t* at;
  std::uint64_t length;
  LoaderPicture(data, size, &at, &length);
  if (length < 2 || at[0] != 'B' || at[1] != 'M') {
    FUZZ_CHECK(fits);  // no bitmap: left to the loader
    return 0;
  }
  Reader reader(at, length);
  ReadBitmap(reader);
  FUZZ_CHECK(fits == !reader.PastTheEnd());
  return 0;
}
