#!/usr/bin/env bash
# The Debian package CPack makes of the game's install:
#  1. it is velkaran_VERSION_ARCH.deb, in section games, with the dependencies found from the
#     program's libraries, and it holds exactly the game's files under /usr, its program stripped;
#  2. lintian finds no error and no warning in it;
#  3. unpacked into a scratch root, its velkaran plays a headless script from another folder,
#     drawing the same frames as the game in the build folder.
# Usage: package_test.sh BUILD_DIR VERSION WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/install_support.sh"
build=$(cd "$1" && pwd)
version=$2
work=$3
unset VELKARAN_DATA

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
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
lintian --allow-root --pedantic --display-info "$deb" > "$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -E '^[EW]: ' "$work/lintian.txt" > /dev/null; then
  fail "lintian reports errors or warnings"
fi

# 3. Unpacked, run from elsewhere.
dpkg-deb -x "$deb" "$work/root"
game=$work/root/usr/games/velkaran
[[ $(file -b "$game") == *", stripped"* ]] || fail "the program is not stripped: $(file -b "$game")"
write_title_script "$work/title.txt"
run_in "$build" "$build/velkaran" --headless --script="$work/title.txt" --frames="$work/frames-build"
expect_run "the build folder's game" 0 "$settings" ""
mkdir -p "$work/elsewhere"
run_in "$work/elsewhere" "$game" --headless --script="$work/title.txt" --frames=frames
expect_run "the packaged game" 0 "$settings" ""
same_frames "$work/frames-build" "$work/elsewhere/frames" "the packaged game"

if ((failures)); then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "$(basename "$deb"): $(dpkg-deb --contents "$deb" | wc -l) entries, lintian clean, plays from anywhere"
