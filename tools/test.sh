#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build with all tests, the browser build
# with its tests in headless Chromium, then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --test

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKARAN_TESTS=ON -DVELKARAN_FUZZ=ON -DVELKARAN_BENCH=ON > /dev/null
cmake --build build/release
ctest --test-dir build/release --output-on-failure -j2

tools/web.sh
tests/web/run.sh

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKARAN_SANITIZE=ON \
      -DVELKARAN_TESTS=ON -DVELKARAN_BENCH=OFF -DVELKARAN_WINDOW=OFF > /dev/null
cmake --build build/sanitize
ctest --test-dir build/sanitize -L unit --output-on-failure -j2
