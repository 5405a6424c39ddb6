#!/usr/bin/env bash
# Installs the Debian packages the build needs; with --test also those the tests need, the
# browser build's included; with --web those of the browser build alone (tools/web.sh).
# Does nothing (and touches no network) when everything is already installed.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev)
web=(emscripten chromium python3)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
             xvfb xdotool imagemagick netpbm "${web[@]}")
elif [[ "${1:-}" == "--web" ]]; then
  # The native build that draws the archive configures with its tests and benchmarks.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev "${web[@]}")
fi
# node and npm: any installation will do (Debian's, or one that brings npm with node).
if [[ "${1:-}" == "--test" || "${1:-}" == "--web" ]]; then
  command -v node > /dev/null || packages+=(nodejs)
  command -v npm > /dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if (( ${#missing[@]} )); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
