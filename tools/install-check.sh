#!/usr/bin/env bash
# Installs a build into a temporary prefix, checks that the prefix holds the
# engine, its three tools and its text and nothing else, and plays the demo
# game once, headless, with the installed engine.
#   tools/install-check.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/release}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix/usr" >/dev/null
expected=$'bin/vanu\nbin/vanu-picture\nbin/vanu-sdt\nbin/vanu-sysdat\nshare/doc/vanu/README.md'
installed=$(cd "$prefix/usr" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  printf 'install-check: the prefix should hold\n%s\nbut holds\n%s\n' "$expected" "$installed"
  exit 1
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
printed=$("$prefix/usr/bin/vanu" --version)
if [ "$printed" != "vanu $version" ]; then
  echo "install-check: vanu --version printed \"$printed\", not \"vanu $version\""
  exit 1
fi
echo "install-check: installed $printed"

# The demo plays from a copy, so that its save stays out of the build tree.
cp -r "$build/demo/game" "$prefix/game"
mkdir -p "$prefix/shots" "$prefix/runtime" "$prefix/data"
chmod 700 "$prefix/runtime"
status=0
(cd "$prefix/shots" && XDG_RUNTIME_DIR="$prefix/runtime" XDG_DATA_HOME="$prefix/data" \
  "$prefix/usr/bin/vanu" --headless --timeout 300 --autoplay "$root/demo/autoplay.txt" "$prefix/game") || status=$?
wanted=$(grep -c '^shot ' demo/autoplay.txt)
taken=$(find "$prefix/shots" -name '*.png' | wc -l)
if [ "$status" -ne 0 ] || [ "$taken" -ne "$wanted" ]; then
  echo "install-check: the installed engine ended the demo with status $status after $taken of $wanted screenshots"
  exit 1
fi
echo "install-check: the installed engine played the demo ($taken screenshots)"
