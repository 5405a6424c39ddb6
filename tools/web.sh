#!/usr/bin/env bash
# Builds the game and the graphics tour for web browsers (WebAssembly) into build/web/site/, a
# folder of static files; with --serve [PORT] then serves it on 127.0.0.1 (port 8080 unless
# given) for a browser on this machine: http://127.0.0.1:8080/ plays the game, tour.html shows
# the tour. Installs what it needs first (tools/setup.sh --web).
set -euo pipefail
cd "$(dirname "$0")/.."

serve=false
port=8080
if [[ "${1:-}" == "--serve" ]]; then
  serve=true
  port="${2:-8080}"
  [[ "$port" =~ ^[0-9]+$ ]] || { echo "web.sh: the port is a number, not '$port'" >&2; exit 2; }
elif [[ $# -gt 0 ]]; then
  echo "usage: tools/web.sh [--serve [PORT]]" >&2
  exit 2
fi

tools/setup.sh --web

# The archive is drawn by the native asset builder, the same bytes as the native game's.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/release --target velkaran_assets

# This compiler works offline from the libraries it was installed with.
export EM_FROZEN_CACHE=1 NODE_PATH=/usr/share/nodejs
cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
      -DVELKARAN_DAT= -DVELKARAN_ASSET_BUILDER="$PWD/build/release/tools/velkaran_assets" > /dev/null
cmake --build build/web
echo "The site is in build/web/site/."

if $serve; then
  echo "Serving it on http://127.0.0.1:$port/ (the tour: http://127.0.0.1:$port/tour.html); Ctrl+C stops."
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web/site "$port"
fi
