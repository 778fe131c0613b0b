#!/usr/bin/env bash
# Runs a Windows test program under Wine with the screen at another DPI, in a
# Wine prefix of its own (the DPI is a setting of the prefix).
# Usage: run-at-dpi.sh DPI PREFIX program.exe [arguments...]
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
# A prefix made just now already has its desktop process running at the old
# DPI: end its Wine server so that everything starts afresh at the new one.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
exec "$wine_run" "$@"
