#!/usr/bin/env bash
# Runs a test program under a virtual X server (800 x 600, 24-bit). Skips,
# with status 77, only when the server cannot start.
set -u
args=(-a -s "-screen 0 800x600x24")
if ! command -v xvfb-run >/dev/null 2>&1 || ! xvfb-run "${args[@]}" true >/dev/null 2>&1; then
  echo "xvfb-test: the virtual X server cannot start; skipped"
  exit 77
fi
exec xvfb-run "${args[@]}" "$@"
