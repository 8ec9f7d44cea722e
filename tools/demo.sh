#!/usr/bin/env bash
# Builds the engine and plays the bundled demo game headless from the demo's
# autoplay file, keeping its screenshots in build/release/demo/shots.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)"

game=build/release/demo/game
shots=build/release/demo/shots
mkdir -p "$shots"
(cd "$shots" && ../../vanu --headless --autoplay "$OLDPWD/demo/autoplay.txt" "$OLDPWD/$game")
echo "demo: played headless; screenshots are in $shots"
