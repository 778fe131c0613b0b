// The corner picture's file, checked before the platform's picture loader
// sees it.
#pragma once

#include <cstddef>

namespace launcher::pictureFile {

// False for a bitmap ("BM" file) that is shorter than its own headers say:
// the file header, the bitmap header, its colour masks and palette, and the
// pixel rows from the offset the file header gives (for a compressed bitmap,
// the image size its header gives, when it gives one). The loader would read
// past such a file's end and show whatever memory lies there. True for any
// other file, which is left to the loader to take or refuse.
bool BitmapFitsFile(const unsigned char* data, std::size_t size);

}  // namespace launcher::pictureFile
