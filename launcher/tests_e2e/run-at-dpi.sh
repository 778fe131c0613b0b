#!/usr/bin/env bash
# Runs a Windows test program under Wine with the screen at another DPI, in a
# Wine prefix of its own (the DPI is a setting of the prefix).
# Usage: run-at-dpi.sh DPI PREFIX program.exe [arguments...]
# GS_MESSAGE_FONT_POINTS=N: the system's message font (the launcher's font)
# is Tahoma of N points instead of the prefix's default, as current Windows
# has a 9-point one.
set -eu
dpi=$1 prefix=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../tools/wine-run
export GS_WINEPREFIX=$prefix
export GS_EXPECT_DPI=$dpi  # so the test can tell it really runs at that DPI
# Programs read the DPI when they start; set it before the test runs.
"$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
"$wine_run" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
if [ -n "${GS_MESSAGE_FONT_POINTS:-}" ]; then
  # A LOGFONTW: a positive height is read as points; weight 400, default
  # character set, the face in UTF-16 padded to 32 characters.
  face=$(printf 'Tahoma' | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n')
  logfont=$(printf '%02x000000' "$GS_MESSAGE_FONT_POINTS")000000000000000000000000900100000000000100000000$face
  logfont=$logfont$(printf '%0*d' $((184 - ${#logfont})) 0)
  "$wine_run" reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v MessageFont /t REG_BINARY /d "$logfont" /f \
    >/dev/null 2>&1
  export GS_EXPECT_MESSAGE_FONT_POINTS=$GS_MESSAGE_FONT_POINTS
fi
# A prefix made just now already has its desktop process running at the old
# DPI: end its Wine server so that everything starts afresh at the new one.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
exec "$wine_run" "$@"
