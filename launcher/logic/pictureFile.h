// The corner picture's file, checked before the platform's picture loader
// sees it.
#pragma once

#include <cstddef>

namespace launcher::pictureFile {

// The bytes of a file that the picture loader takes as the picture.
struct Picture {
  const unsigned char* data;
  std::size_t size;
};

// The loader skips an 8-byte header in front of the picture: a saved
// picture's ("lt\0\0" and the picture's length), or any 8 bytes that start
// no picture the loader knows by its first bytes and whose second 32-bit word
// is no larger than the file, read as the picture's length (as far as the
// file holds it). Any other file is the picture itself.
Picture PictureBytes(const unsigned char* data, std::size_t size);

// False for a bitmap ("BM" picture) that is shorter than its own headers say:
// the file header, the bitmap header, its colour masks and palette, and the
// pixel rows from the offset the file header gives (for a compressed bitmap,
// the image size its header gives, when it gives one). The loader would read
// past such a picture's end and show whatever memory lies there. The bitmap
// is the one the loader takes (PictureBytes), behind any header it skips.
// True for any other file, which is left to the loader to take or refuse.
bool BitmapFitsFile(const unsigned char* data, std::size_t size);

}  // namespace launcher::pictureFile
