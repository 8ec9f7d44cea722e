#!/usr/bin/env bash
# Installs the Debian packages the engine, its tests and its demo need, when
# any is missing. Runs unattended (as root, or through sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang
  libsdl2-dev libx11-dev libsdl2-image-dev libpng-dev libfreetype-dev libfontconfig-dev libimgui-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libvorbis-dev
  libgtest-dev libbenchmark-dev libpixman-1-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk xfonts-base
  xvfb xauth x11-apps x11-utils imagemagick
  openbox xdotool xclip x11-xkb-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
