#!/usr/bin/env bash
# Remakes the reference screenshots of the demo's end-to-end test
# (demo/reference/*.png) with our own engine: plays the demo headless from
# demo/autoplay.txt and keeps every screenshot it takes. Look at each one
# before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/demo.sh --headless
rm -rf demo/reference
mkdir -p demo/reference
cp build/release/demo/shots/*.png demo/reference/
echo "demo-references: $(ls demo/reference | wc -l) pictures in demo/reference"
