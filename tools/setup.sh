#!/usr/bin/env bash
# Installs the Debian packages the build needs; with --package also those that make and check
# the Debian package, and with --test also those the tests need (the package's checks among
# them). Does nothing (and touches no network) when everything is already installed.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev)
packaging=(dpkg-dev file lintian desktop-file-utils groff-base)
case "${1:-}" in
  --package) packages+=("${packaging[@]}") ;;
  --test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
                     xvfb xdotool imagemagick netpbm x11-utils libxfixes-dev openbox "${packaging[@]}") ;;
esac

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
