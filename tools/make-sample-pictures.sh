#!/usr/bin/env bash
# Makes the pictures of the sample game folder (release/sample), which are
# committed: the launcher's corner picture (banner.bmp, 32x32, 24-bit).
# (The folder's texture.dds is the DXT1 test file
# vornex/transfer/fixtures/im-dxt1-64-mips.dds, installed under that name.)
# Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../release/sample"
convert -size 32x32 xc:'#204080' -fill '#F0C020' -draw 'circle 16,16 16,5' -fill white -draw 'rectangle 4,26 27,28' \
  -type TrueColor BMP3:banner.bmp
ls -l banner.bmp
