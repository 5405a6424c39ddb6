#!/usr/bin/env bash
# Installs the Debian packages the build needs; with --package also those that make and check
# the Debian package, with --web those of the browser build (tools/web.sh), and with --test
# those every test needs (the package's checks and the browser build's among them).
# Does nothing (and touches no network) when everything is already installed.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev)
packaging=(dpkg-dev file lintian desktop-file-utils groff-base)
web=(emscripten chromium python3)
case "${1:-}" in
  --package) packages+=("${packaging[@]}") ;;
  --test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang xvfb xdotool imagemagick netpbm
                     x11-utils libxfixes-dev libxtst-dev openbox "${packaging[@]}" "${web[@]}") ;;
  # The native build that draws the archive configures with its tests and benchmarks.
  --web) packages+=(libgtest-dev libgmock-dev libbenchmark-dev "${web[@]}") ;;
esac
# node and npm: any installation will do (Debian's, or one that brings npm with node).
if [[ "${1:-}" == "--test" || "${1:-}" == "--web" ]]; then
  command -v node > /dev/null || packages+=(nodejs)
  command -v npm > /dev/null || packages+=(npm)
fi

sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
updated=0

# Installs those of the given packages that are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  (( ${#missing[@]} )) || return 0
  echo "Installing: ${missing[*]}"
  if (( !updated )); then
    "${sudo_cmd[@]}" apt-get update -q
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"

# The fuzz targets link clang's runtime libraries, packaged under clang's major version.
if [[ "${1:-}" == "--test" ]]; then
  clang_major=$(clang -dumpversion | cut -d. -f1)
  install_missing "libclang-rt-${clang_major}-dev"
fi
