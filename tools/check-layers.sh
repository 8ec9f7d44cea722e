#!/usr/bin/env bash
# Keeps the layers apart.
#
# 1. Outside platform/ no code calls SDL, FreeType, FFmpeg or ImGui, opens
#    files with the C or C++ stream functions, or reads the system clock.
# 2. The engine's folders form layers, lowest first:
#
#      platform  the operating system: files, text, threads, clocks, windows,
#                pictures, fonts, sound, movies, the headless backend
#      base      what every layer stands on: the little-endian reader, limits,
#                constants, locks, timers, the thread registry, the game's
#                configuration, settings, developer settings, input state
#      gfx       pictures, layers, text drawing, the paint pass
#      media     the sound manager and the movie window
#      effects   transitions, tweens, animations, shakes and their threads
#      script    the interpreter: scenario, processes, variables, messages,
#                choices, buttons, saves, the command trace
#      script/commands  the command families and the command table
#      debug     the debug windows and tools
#      app       the composition root: start-up, main, the window procedure,
#                display modes, the system menu, the watchers, worker starts
#
#    A file includes only files of its own folder or of a lower layer (gfx
#    and media stand side by side and include neither).
# 3. With a build folder (tools/check-layers.sh BUILD), the same order holds
#    for calls: no object file of a layer uses a function or variable that
#    only a layer above it (or beside it) defines.
set -euo pipefail
# From inside a checkout, that checkout (the script can be run from elsewhere).
cd "$(git rev-parse --show-toplevel 2>/dev/null || echo "$(dirname "$0")/..")"

pattern='(^|[^A-Za-z0-9_])(SDL_|FT_|av_|ImGui::)|fopen|std::ifstream|std::ofstream|std::chrono::system_clock|#include *<(SDL|ft2build|freetype|fontconfig|iconv|vorbis|libav|imgui)'
hits=$(git ls-files '*.cpp' '*.h' | grep -v '^platform/' | xargs grep -nE "$pattern" || true)
if [ -n "$hits" ]; then
  echo "check-layers: platform calls outside platform/:"
  echo "$hits"
  exit 1
fi

# The layer of a path's folder: its rank, and its name (gfx and media share
# a rank). Paths outside the engine's folders (tests, tools, benchmarks,
# fuzzers, the demo) have none and are not checked.
layers='platform:0 base:1 gfx:2 media:2 effects:3 script:4 script/commands:5 debug:6 app:7'

# The awk both checks share: the ranks from $layers, and the layer a file
# belongs to (the longest layer folder that holds it).
layer_awk='
  BEGIN {
    n = split(layers, l, " ")
    for (i = 1; i <= n; i++) { split(l[i], kv, ":"); rank[kv[1]] = kv[2] + 0 }
  }
  function layer(p,   best, name) {
    best = ""
    for (name in rank)
      if (index(p, name "/") == 1 && length(name) > length(best)) best = name
    return best
  }
'

failed=0

# Includes: every quoted include resolved as the compiler does (beside the
# includer first, then from the source root).
include_hits=$(
  { git ls-files; echo '--'; git ls-files '*.cpp' '*.h' | xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' ; } |
  awk -v layers="$layers" "$layer_awk"'
    function norm(p,   n, i, k, parts, out) {
      n = split(p, parts, "/"); k = 0
      for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == ".." ) { if (k > 0) k--; continue }
        out[++k] = parts[i]
      }
      p = ""
      for (i = 1; i <= k; i++) p = p (i > 1 ? "/" : "") out[i]
      return p
    }
    function dir(p) { if (p !~ /\//) return ""; sub(/\/[^\/]*$/, "", p); return p }
    BEGIN { listing = 1 }
    listing && $0 == "--" { listing = 0; next }
    listing { known[$0] = 1; next }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2); lineno = rest; sub(/:.*/, "", lineno)
      inc = rest; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
      from = layer(file); if (from == "") next
      d = dir(file)
      target = norm((d == "" ? "" : d "/") inc)
      if (!(target in known)) { target = norm(inc); if (!(target in known)) next }
      to = layer(target); if (to == "" || to == from) next
      if (rank[to] >= rank[from])
        printf "%s:%s: %s (%s) includes %s (%s)\n", file, lineno, from, rank[from], target, to
    }')
if [ -n "$include_hits" ]; then
  echo "check-layers: includes that run upwards or sideways:"
  echo "$include_hits"
  failed=1
fi

# Calls, from the object files of a build.
if [ $# -ge 1 ]; then
  build=$1
  objects=$(find "$build/CMakeFiles" -name '*.cpp.o' -path '*/vanu_*.dir/*' 2>/dev/null | sort || true)
  objects="$objects $(find "$build/CMakeFiles/vanu.dir" -name '*.cpp.o' 2>/dev/null || true)"
  if [ -z "${objects// }" ]; then
    echo "check-layers: no object files under $build"
    exit 1
  fi
  call_hits=$(
    for o in $objects; do
      src=${o#*.dir/}; src=${src%.o}
      nm -P "$o" 2>/dev/null | awk -v src="$src" '{ print src, $1, $2 }'
    done |
    awk -v layers="$layers" "$layer_awk"'
      {
        from = layer($1); if (from == "") next
        if ($3 == "U") { uses[++nu] = $1 " " $2; next }
        # strong definitions only: inline functions and templates are weak
        # and come from headers, which the include check covers
        if ($3 ~ /^[TDBRGS]$/) { if (!($2 in lowest) || rank[from] < rank[lowest[$2]]) { lowest[$2] = from; where[$2] = $1 } }
      }
      END {
        for (i = 1; i <= nu; i++) {
          split(uses[i], u, " "); from = layer(u[1]); sym = u[2]
          if (!(sym in lowest)) continue
          to = lowest[sym]
          if (to != from && rank[to] >= rank[from])
            printf "%s (%s) uses %s, defined in %s (%s)\n", u[1], from, sym, where[sym], to
        }
      }' | sort -u)
  if [ -n "$call_hits" ]; then
    echo "check-layers: calls that run upwards or sideways:"
    echo "$call_hits" | c++filt
    failed=1
  fi
fi

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "check-layers: every include$([ $# -ge 1 ] && echo " and call") runs downwards (platform, base, gfx and media, effects, script, script/commands, debug, app)"
