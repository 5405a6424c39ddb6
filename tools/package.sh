#!/usr/bin/env bash
# Builds the game without its tests, with Debian's hardening flags, and makes the Debian package
# build/package/velkaran_<version>_<architecture>.deb. Install it with
#   apt-get install ./build/package/velkaran_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --package

# The compiler and linker flags Debian builds its packages with, all hardening included.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKARAN_TESTS=OFF \
      -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
      -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" > /dev/null
cmake --build build/package
(cd build/package && cpack -G DEB > /dev/null)
ls build/package/velkaran_*.deb
