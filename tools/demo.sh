#!/usr/bin/env bash
# Builds the engine and plays the bundled demo game (build/release/demo/game).
# With a display that can be opened, the engine's window opens and the demo
# is played by hand. Without one (as on CI, or with --headless) it plays
# headless from demo/autoplay.txt and keeps its screenshots in
# build/release/demo/shots.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
tools/setup-debian.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)"

game=$root/build/release/demo/game
engine=$root/build/release/vanu

# A display counts when its server answers (X) or its socket exists (Wayland).
display_usable() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local sock=$WAYLAND_DISPLAY
    [[ $sock == /* ]] || sock="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$sock"
    [ -S "$sock" ] && return 0
  fi
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if [ "${1:-}" != "--headless" ] && display_usable; then
  echo "demo: opening the game's window"
  exec "$engine" "$game"
fi

shots=$root/build/release/demo/shots
rm -rf "$shots"
mkdir -p "$shots"
if [ "${1:-}" = "--headless" ]; then echo "demo: playing headless from demo/autoplay.txt"; else echo "demo: no display; playing headless from demo/autoplay.txt"; fi
(cd "$shots" && "$engine" --headless --timeout 300 --autoplay "$root/demo/autoplay.txt" "$game")
echo "demo: played headless; the screenshots are in $shots"
