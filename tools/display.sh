# Sourced by the scripts that run Windows programs: a shared virtual display
# and a Wine server kept up between the programs of one run.
gs_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export GS_WINEPREFIX=${GS_WINEPREFIX:-$gs_root/build/wineprefix}
gs_xvfb_pid=""

gs_start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    gs_xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    kill "$gs_xvfb_pid" 2>/dev/null; gs_xvfb_pid=""
  done
  echo "no virtual display could be started" >&2
  return 1
}

gs_stop_display() {
  WINEPREFIX=$GS_WINEPREFIX wineserver -k 2>/dev/null || true
  if [ -n "$gs_xvfb_pid" ]; then kill "$gs_xvfb_pid" 2>/dev/null || true; fi
}
