#!/usr/bin/env bash
# Keeps the layers apart: outside platform/ no code calls SDL, FreeType,
# FFmpeg or ImGui, opens files with the C or C++ stream functions, or reads
# the system clock.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='(^|[^A-Za-z0-9_])(SDL_|FT_|av_|ImGui::)|fopen|std::ifstream|std::ofstream|std::chrono::system_clock|#include *<(SDL|ft2build|freetype|fontconfig|iconv|vorbis|libav|imgui)'
hits=$(git ls-files '*.cpp' '*.h' | grep -v '^platform/' | xargs grep -nE "$pattern" || true)
if [ -n "$hits" ]; then
  echo "check-layers: platform calls outside platform/:"
  echo "$hits"
  exit 1
fi
