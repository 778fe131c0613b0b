#!/usr/bin/env bash
# Makes the pictures of the sample game folder (release/sample), which are
# committed: the launcher's corner picture (banner.bmp, 32x32, 24-bit) and a
# DXT1-compressed texture (texture.dds, 64x64, no mip levels: a red-to-blue
# gradient with a white diagonal band). Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../release/sample"
convert -size 32x32 xc:'#204080' -fill '#F0C020' -draw 'circle 16,16 16,5' -fill white -draw 'rectangle 4,26 27,28' \
  -type TrueColor BMP3:banner.bmp
convert -size 64x64 gradient:red-blue -rotate 90 -fill white -draw 'polygon 0,0 12,0 64,52 64,64 52,64 0,12' \
  -define dds:compression=dxt1 -define dds:mipmaps=0 texture.dds
ls -l banner.bmp texture.dds
