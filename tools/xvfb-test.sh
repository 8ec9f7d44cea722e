#!/usr/bin/env bash
# Runs a test program under a virtual X server (800 x 600, 24-bit, or the
# size VANU_XVFB_SCREEN names, as 1280x1024). Skips, with status 77, only
# when the server cannot start.
#
#   xvfb-test.sh PROGRAM [ARGS...]        a bare X server
#   xvfb-test.sh --wm PROGRAM [ARGS...]   the same with a window manager
#                                         (openbox: frames, maximise, Alt+drag)
set -u
args=(-a -s "-screen 0 ${VANU_XVFB_SCREEN:-800x600}x24")
if [ "${1:-}" = "--inside-wm" ]; then
  shift
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # The manager has taken the screen once the root names its check window.
  for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then break; fi
    sleep 0.1
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "xvfb-test: the window manager did not start"
    kill "$wm" 2>/dev/null
    exit 1
  fi
  "$@"
  rc=$?
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  exit $rc
fi
if ! command -v xvfb-run >/dev/null 2>&1 || ! xvfb-run "${args[@]}" true >/dev/null 2>&1; then
  echo "xvfb-test: the virtual X server cannot start; skipped"
  exit 77
fi
if [ "${1:-}" = "--wm" ]; then
  shift
  exec xvfb-run "${args[@]}" "$0" --inside-wm "$@"
fi
exec xvfb-run "${args[@]}" "$@"
