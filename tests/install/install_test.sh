#!/usr/bin/env bash
# The game's install, staged under DESTDIR with the prefix /usr as a package installs it:
#  1. it holds exactly the files of a Debian game, with the modes a package wants;
#  2. the staged game, started from /, finds its archive in the staged data folder and draws
#     the same frames as the game in the build folder; started elsewhere, the relative paths of
#     its host options still name files in the folder it was started from;
#  3. VELKARAN_DATA, when set, is the only place looked in: an empty folder there ends the
#     game as a missing archive does (its own message, status 255) with one more line that
#     names the folder, and a folder that is not there ends it before it starts; found nowhere,
#     that line names every folder looked in; `?`, --help and --version need no archive and
#     say nothing more;
#  4. the menu entry passes desktop-file-validate, the manual page renders without a warning
#     and names the version, and the icons are PNG pictures of the sizes their folders say,
#     each showing the crowned red king.
# Usage: install_test.sh BUILD_DIR VERSION WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/install_support.sh"
start_test "$@"
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr --component game > "$work/install.log"
game=$stage/usr/games/velkaran
data=$stage/usr/share/games/velkaran

# 1. The files and their modes.
listed=$(cd "$stage/usr" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[[ $listed == "$(installed_files | LC_ALL=C sort)" ]] ||
  fail "the install holds"$'\n'"$listed"$'\n'"not"$'\n'"$(installed_files)"
[[ $(stat -c %a "$game") == 755 ]] || fail "the program's mode is $(stat -c %a "$game")"
others=$(cd "$stage/usr" && find . -type f ! -path ./games/velkaran ! -perm 644)
[[ -z $others ]] || fail "files not rw-r--r--: $others"
folders=$(cd "$stage/usr" && find . -type d ! -perm 755)
[[ -z $folders ]] || fail "folders not rwxr-xr-x: $folders"

# 2. Runs of the staged game, compared with the build folder's game started where its archive is.
write_title_script "$work/title.txt"
run_in "$build" "$build/velkaran" --headless --script="$work/title.txt" --frames="$work/frames-build"
expect_run "the build folder's game" 0 "$settings" ""
run_in / "$game" --headless --script="$work/title.txt" --frames="$work/frames-staged"
expect_run "the staged game started from /" 0 "$settings" ""
same_frames "$work/frames-build" "$work/frames-staged" "the staged game started from /"

mkdir -p "$work/elsewhere"
cp "$work/title.txt" "$work/elsewhere/title.txt"
run_in "$work/elsewhere" "$game" --headless --script=title.txt --frames=frames
expect_run "the staged game with relative paths" 0 "$settings" ""
same_frames "$work/frames-build" "$work/elsewhere/frames" "the staged game with relative paths"
[[ ! -e $data/frames ]] || fail "frames were written into the data folder"

# 3. Where the archive is looked for. The build folder holds an archive: VELKARAN_DATA keeps the
# game from taking it.
mkdir -p "$work/empty"
run_in "$build" env VELKARAN_DATA="$work/empty" "$game" --headless --script="$work/title.txt"
expect_run "VELKARAN_DATA naming an empty folder" 255 "${settings}t" \
  "velkaran: velkaran.dat not found in $work/empty (VELKARAN_DATA)"$'\n'
run_in "$work" env VELKARAN_DATA=stage/usr/share/games/velkaran/ "$game" --headless --script=title.txt
expect_run "VELKARAN_DATA naming the data folder from the current one" 0 "$settings" ""
run_in "$build" env VELKARAN_DATA="$work/missing" "$game" --headless --script="$work/title.txt"
expect_run "VELKARAN_DATA naming no folder" 255 "" \
  "velkaran: cannot enter $work/missing: No such file or directory"$'\n'
run_in "$work/elsewhere" env VELKARAN_DATA= "$game" --headless --script=title.txt
expect_run "VELKARAN_DATA set but empty, as if unset" 0 "$settings" ""

mv "$data/velkaran.dat" "$work/velkaran.dat.away"
run_in "$work/elsewhere" "$game" --headless --script=title.txt
mv "$work/velkaran.dat.away" "$data/velkaran.dat"
expect_run "no archive anywhere" 255 "${settings}t" \
  "velkaran: velkaran.dat not found in $work/elsewhere (the current folder) or $data (the installed data folder); VELKARAN_DATA can name its folder"$'\n'

usage=$'USAGE: Velkaran /d# /r[H/C] /b[H/C]\n       Where # is difficulty level\n       H is for human and C is for computer.\n'
run_in "$work/empty" env VELKARAN_DATA="$work/empty" "$game" '?'
expect_run "? without an archive" 0 "$usage" ""
run_in "$work/empty" env VELKARAN_DATA="$work/empty" "$game" --help
[[ $run_status == 0 && $run_err == "" && $run_out == "$usage"*--version* ]] ||
  fail "--help without an archive: status $run_status, output"$'\n'"$run_out$run_err"
run_in "$work/empty" env VELKARAN_DATA="$work/empty" "$game" --version
expect_run "--version" 0 "velkaran $version"$'\n' ""

# 4. Menu entry, manual page, icons.
desktop-file-validate "$stage/usr/share/applications/velkaran.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=velkaran' "$stage/usr/share/applications/velkaran.desktop" || fail "the menu entry does not run velkaran"
warnings=$(zcat "$stage/usr/share/man/man6/velkaran.6.gz" | groff -ww -man -Tutf8 -z 2>&1)
[[ -z $warnings ]] || fail "groff warns about the manual page:"$'\n'"$warnings"
zcat "$stage/usr/share/man/man6/velkaran.6.gz" | grep -q "^\.TH VELKARAN 6 .*\"Velkaran $version\"" ||
  fail "the manual page's title line does not name version $version"
# At every size the icon is the same picture: clear in its corners, the crown's gold a third of
# the way down the middle, the red piece below it.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
for size in 32 48 64 128 256; do
  icon=$stage/usr/share/icons/hicolor/${size}x$size/apps/velkaran.png
  described=$(file -b "$icon")
  [[ $described == "PNG image data, $size x $size, 8-bit/color RGBA, non-interlaced" ]] ||
    fail "icon $size: $described"
  [[ $(pixel "$icon" 0 0) == "srgba(0,0,0,0)" ]] || fail "icon $size: its corner is $(pixel "$icon" 0 0)"
  IFS='(,)' read -r _ r g b a _ <<< "$(pixel "$icon" $((size / 2)) $((size * 30 / 100)))"
  ((r > 200 && g > 150 && b < 140 && a == 1)) || fail "icon $size: no gold crown ($r,$g,$b,$a)"
  IFS='(,)' read -r _ r g b a _ <<< "$(pixel "$icon" $((size / 2)) $((size * 68 / 100)))"
  ((r > 2 * g && r > 2 * b && a == 1)) || fail "icon $size: no red piece ($r,$g,$b,$a)"
done

if ((failures)); then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "the staged install holds $(installed_files | wc -l) files and runs from anywhere"
