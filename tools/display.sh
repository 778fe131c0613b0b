# Sourced by the scripts that run Windows programs (the test command, the
# demo): one virtual display and one Wine server for the whole script.
gs_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export GS_WINEPREFIX=${GS_WINEPREFIX:-$gs_root/build/wineprefix}
export GS_DISPLAY_FILE=${GS_DISPLAY_FILE:-$gs_root/build/wine-display.env}

gs_start_display() {
  "$gs_root/tools/wine-display" start "$GS_DISPLAY_FILE" || return 1
  # shellcheck disable=SC1090
  . "$GS_DISPLAY_FILE"
  export DISPLAY
}

gs_stop_display() {
  "$gs_root/tools/wine-display" stop "$GS_DISPLAY_FILE"
}
