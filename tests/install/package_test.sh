#!/usr/bin/env bash
# The Debian package CPack makes of the game's install:
#  1. it is velkaran_VERSION_ARCH.deb, in section games, with the dependencies found from the
#     program's libraries, and it holds exactly the game's files under /usr, its program stripped;
#  2. lintian finds no error and no warning in it;
#  3. unpacked into a scratch root, its velkaran plays a headless script from another folder,
#     drawing the same frames as the game in the build folder;
#  4. the kit's package velkaran-dev_VERSION_ARCH.deb, in section libdevel, depends on what its
#     CMake package looks for and recommends CMake and a compiler, holds exactly the files of
#     the kit's install, passes lintian, and unpacked, the starter it carries builds against it and draws the same frames as the
#     starter in the build folder.
# Usage: package_test.sh BUILD_DIR VERSION WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/install_support.sh"
start_test "$@"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log"
deb=$work/package/velkaran_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "FAIL: no $deb; cpack wrote: $(ls "$work/package")" >&2; exit 1; }

# 1. Control fields and contents.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == velkaran ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == games ]] || fail "Section: $(field Section)"
for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
  [[ ", $(field Depends)" == *", $library ("* ]] || fail "Depends does not name $library: $(field Depends)"
done
# Every path the package holds, folders included, from dpkg-deb's listing.
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||; s|/$||' | grep -v '^$' | LC_ALL=C sort)
expected=$(installed_files | sed 's|^|usr/|' | while read -r path; do
  echo "$path"
  while [[ $path == */* ]]; do
    path=${path%/*}
    echo "$path"
  done
done | LC_ALL=C sort -u)
[[ $contents == "$expected" ]] || fail "the package holds"$'\n'"$contents"$'\n'"not"$'\n'"$expected"

# 2. lintian, as strict as it goes; its informational tags are printed, not counted.
expect_lintian_clean "$deb" "$work/lintian.txt"

# 3. Unpacked, run from elsewhere.
dpkg-deb -x "$deb" "$work/root"
game=$work/root/usr/games/velkaran
[[ $(file -b "$game") == *", stripped"* ]] || fail "the program is not stripped: $(file -b "$game")"
write_title_script "$work/title.txt"
starter_out=$'Velkaran starter: move the mouse, click to leave a mark, Escape quits.\nStarter finished after 40 frames, 1 marks.\n'
run_in "$build" "$build/velkaran" --headless --script="$work/title.txt" --frames="$work/frames-build"
expect_run "the build folder's game" 0 "$settings" ""
mkdir -p "$work/elsewhere"
run_in "$work/elsewhere" "$game" --headless --script="$work/title.txt" --frames=frames
expect_run "the packaged game" 0 "$settings" ""
same_frames "$work/frames-build" "$work/elsewhere/frames" "the packaged game"

# 4. The kit's package.
dev=$work/package/velkaran-dev_${version}_$(dpkg --print-architecture).deb
if [[ ! -f $dev ]]; then
  fail "no $dev"
else
  devfield() { dpkg-deb -f "$dev" "$1"; }
  [[ $(devfield Package) == velkaran-dev ]] || fail "Package: $(devfield Package)"
  [[ $(devfield Version) == "$version" ]] || fail "Version: $(devfield Version)"
  [[ $(devfield Section) == libdevel ]] || fail "Section: $(devfield Section)"
  for package in libpng-dev libsdl2-dev libx11-dev; do
    [[ ", $(devfield Depends)," == *", $package"[,\ ]* ]] || fail "Depends does not name $package: $(devfield Depends)"
  done
  for package in cmake g++; do
    [[ ", $(devfield Recommends)," == *", $package"[,\ ]* ]] ||
      fail "Recommends does not name $package: $(devfield Recommends)"
  done
  contents=$(dpkg-deb --contents "$dev" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)
  DESTDIR=$work/dev-stage cmake --install "$build" --prefix /usr --component dev > "$work/dev-install.log"
  staged=$(cd "$work/dev-stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  [[ $contents == "$staged" ]] || fail "velkaran-dev holds"$'\n'"$contents"$'\n'"not the kit's install"$'\n'"$staged"

  expect_lintian_clean "$dev" "$work/lintian-dev.txt"

  dpkg-deb -x "$dev" "$work/dev-root"
  mkdir -p "$work/starter"
  cp "$work/dev-root/usr/share/doc/velkaran-dev/examples/starter/"{starter.cpp,CMakeLists.txt} "$work/starter/"
  if cmake -S "$work/starter" -B "$work/starter/build" -DCMAKE_PREFIX_PATH="$work/dev-root/usr" \
       > "$work/starter-build.log" 2>&1 && cmake --build "$work/starter/build" >> "$work/starter-build.log" 2>&1; then
    printf 'at 20 move 60 60\nat 25 press left\nat 28 release left\nat 40 key Escape\n' > "$work/starter.txt"
    run_in "$work" "$build/examples/velkaran_starter" --headless --script="$work/starter.txt" --frames=starter-frames-build
    expect_run "the build folder's starter" 0 "$starter_out" ""
    run_in "$work" "$work/starter/build/starter" --headless --script="$work/starter.txt" --frames=starter-frames-package
    expect_run "the starter built against the package" 0 "$starter_out" ""
    same_frames "$work/starter-frames-build" "$work/starter-frames-package" "the starter built against the package"
  else
    fail "the starter does not build against the unpacked velkaran-dev: $(tail -20 "$work/starter-build.log")"
  fi
fi

if ((failures)); then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "$(basename "$deb"): $(dpkg-deb --contents "$deb" | wc -l) entries, lintian clean, plays from anywhere"
echo "$(basename "$dev"): $(dpkg-deb --contents "$dev" | wc -l) entries, lintian clean, the starter builds against it"
