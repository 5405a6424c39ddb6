#!/usr/bin/env bash
# Builds everything and starts the game in a window, from the folder that holds velkaran.dat.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/release
cd build/release
exec ./velkaran "$@"
