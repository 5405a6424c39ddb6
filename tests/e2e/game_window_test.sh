#!/usr/bin/env bash
# The game in a real window on an X server (Xvfb), started as a person starts it - ./velkaran in
# the build folder, where velkaran.dat lies - and driven from outside with real pointer and key
# events (xdotool):
#  1. with no options at all, the window shows the title screen as the headless run draws it,
#     and Escape ends the program with status 0 and closes the window;
#  2. a short recorded session (--record, --seed): a click away from the buttons starts a game;
#     black, the person, picks up the man on square 21 and puts it down on square 17; red, the
#     computer, replies; a key ends the game and the result figure bounces; another key brings
#     the title back and Escape quits. Every screenshot is the frame that the headless replay
#     of the record shows at that moment, and on the board exactly the squares of the two moves
#     have changed;
#  3. when the X server goes away under it, the game ends.
# Usage: game_window_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
work=$2

rm -rf "$work"
mkdir -p "$work"
cd "$work"
source "$here/x_session.sh"
start_x_server

# The window shows the 320 x 240 picture at twice its size, and window point (2x, 2y) is picture
# pixel (x, y). The game takes that pixel as its mouse position and uses the position directly
# as a point of the page, whose point (5, 5) is the picture's top left corner: so page point
# (x, y) is under the pointer at window point (2x, 2y).
point_at() { xdotool mousemove --window "$window" $(( 2 * $1 )) $(( 2 * $2 )); }

# Flat board: square s lies in row s / 4; a row's playable squares are 58 pixels apart from
# page x 74 (even rows) or 45 (odd rows), and rows are 29 pixels apart from page y 5.
square_left() { echo $(( ($1 / 4 % 2 ? 45 : 74) + 58 * ($1 % 4) )); }
square_top() { echo $(( 5 + 29 * ($1 / 4) )); }
point_at_square() { point_at $(( $(square_left "$1") + 14 )) $(( $(square_top "$1") + 14 )); }
# Where the pointer shows no square: left of the board, with no highlight.
point_away() { point_at 10 230; }

# Sets `changed` to the squares whose middle differs between screenshots $1 and $2. A piece is
# drawn from 2 pixels right of its square's top left corner and overhangs the row below by 11
# pixels, so the part of a square from 8 to 21 pixels right of its corner and 12 to 25 below it
# shows only its own piece, if any.
find_changed_squares() {
  local s x y squares=()
  for s in $(seq 0 31); do
    x=$(( 2 * ($(square_left "$s") + 8 - 5) ))
    y=$(( 2 * ($(square_top "$s") + 12 - 5) ))
    count_differing "$1[28x28+$x+$y]" "$2[28x28+$x+$y]"
    [[ $differing == 0 ]] || squares+=("$s")
  done
  changed="${squares[*]}"
}

# ---- 1. As the play command starts it ----------------------------------------------------------

# The title as the headless run draws it, with the pointer where the game puts it at the start
# (the window's pointer waits outside the window).
printf 'at 5 key Escape\n' >title-script.txt
(cd "$build" && ./velkaran --headless --script="$work/title-script.txt" --frames="$work/reference" \
   --frame-select=4 >/dev/null 2>"$work/reference-err.txt") || fail "the headless title run failed: $(cat reference-err.txt)"
convert reference/frame-000004.png -scale 200% expected-title.png

(cd "$build" && exec ./velkaran) >plain-out.txt 2>plain-err.txt &
game_pid=$!
pids+=($game_pid)
window=$(find_window Velkaran plain-err.txt)
xdotool windowfocus "$window"
expect_window_size "$window" 640 480
expect_window_picture "$window" expected-title.png plain-title.png "the headless title frame scaled"
xdotool key Escape
wait_for_exit "$game_pid"
[[ $program_status == 0 ]] || fail "Escape on the title ended the game with status $program_status: $(cat plain-err.txt)"
xdotool search --name '^Velkaran$' >/dev/null && fail "the window is still there after the program ended"
[[ $(cat plain-out.txt) == $'Red = 1\nBlack = 0\nDiff = 2' ]] || fail "unexpected console output: $(cat plain-out.txt)"

# ---- 2. A recorded session -------------------------------------------------------------------------

(cd "$build" && exec ./velkaran --record="$work/session.txt" --seed=1700000000) >out.txt 2>err.txt &
game_pid=$!
pids+=($game_pid)
window=$(find_window Velkaran err.txt)
xdotool windowfocus "$window"

# Each screenshot is noted with the number of input lines recorded when it was taken: the
# replay's frames from the last of those lines to the one before the next line are the frames
# the window can have shown then (the program may answer an input in the blanking of the frame
# it comes at, so that frame may already show the answer). A settled screen must be the frame
# just before the next line's.
shots=()
note() { shots+=("$1 $2 $(grep -c '^at ' session.txt || true)"); }

expect_window_picture "$window" expected-title.png title.png "the headless title frame scaled"
note settled title.png

# A click away from the buttons starts the game.
point_at 20 20
xdotool click 1
point_away
expect_window_settles "$window" opening.png title.png
note settled opening.png

# Black picks up the man on square 21: the pointer holds a piece, the square is highlighted.
point_at_square 21
xdotool click 1
expect_window_settles "$window" picked.png opening.png
note settled picked.png
find_changed_squares opening.png picked.png
[[ $changed == 21 ]] || fail "picking up changed squares $changed, not 21"

# ... and puts it down on square 17; red, the computer, replies at once.
point_at_square 17
xdotool click 1
point_away
expect_window_settles "$window" replied.png picked.png
note settled replied.png
find_changed_squares opening.png replied.png
[[ " $changed " =~ ^\ (8|9|10|11)\ (12|13|14|15)\ 17\ 21\ $ ]] ||
  fail "the board after the two moves differs in squares $changed, not in 17, 21 and one red man's step from row 2 to row 3"

# A key ends the game; the result figure bounces until the next key.
xdotool key x
sleep 0.5
import -window "$window" result.png
note moving result.png
count_differing result.png replied.png
[[ $differing != 0 ]] || fail "the game did not end at a key"
xdotool key x
expect_window_settles "$window" title-again.png
note settled title-again.png

xdotool key Escape
wait_for_exit "$game_pid"
[[ $program_status == 0 ]] || fail "Escape on the title ended the game with status $program_status: $(cat err.txt)"
xdotool search --name '^Velkaran$' >/dev/null && fail "the window is still there after the program ended"
tail -1 session.txt | grep -q '^at [0-9]* key Escape$' || fail "the record does not end with the Escape: $(tail -1 session.txt)"

# ---- The record, replayed headless -------------------------------------------------------------

mapfile -t input_frames < <(grep '^at ' session.txt | cut -d' ' -f2)
ranges=()
for shot in "${shots[@]}"; do
  read -r kind name lines <<<"$shot"
  (( lines < ${#input_frames[@]} )) || fail "no input after $name"
  last=$(( lines > 0 ? input_frames[lines - 1] : 1 ))
  before_next=$(( input_frames[lines] - 1 ))
  [[ $kind == settled ]] && last=$before_next
  (( last <= before_next )) || fail "$name: the next input came at the frame of the one before"
  ranges+=("$last-$before_next")
done
selection=$(IFS=,; echo "${ranges[*]}")
(cd "$build" && ./velkaran --headless --script="$work/session.txt" --frames="$work/replay" --frame-select="$selection" \
   >"$work/replay-out.txt" 2>"$work/replay-err.txt") || fail "the replay ended with status $?: $(cat replay-err.txt)"
cmp -s out.txt replay-out.txt || fail "the replay printed other console lines: $(cat replay-out.txt)"

for i in "${!shots[@]}"; do
  read -r kind name lines <<<"${shots[$i]}"
  first=${ranges[$i]%-*}
  last=${ranges[$i]#*-}
  found=""
  for (( frame = first; frame <= last; frame++ )); do
    convert "replay/$(printf 'frame-%06d.png' "$frame")" -scale 200% "replayed-$name"
    count_differing "$name" "replayed-$name"
    if [[ $differing == 0 ]]; then
      found=$frame
      break
    fi
  done
  [[ -n $found ]] || fail "$name is none of the replay's frames $first-$last (see $work/$name and $work/replayed-$name)"
done

# ---- 3. The display goes away --------------------------------------------------------------------

# The X server ends under the game on its title screen: the game ends too, rather than wait on
# the dead connection.
# The pointer waits in the screen's corner, away from where the window maps.
xdotool mousemove 0 0
(cd "$build" && exec ./velkaran) >gone-out.txt 2>gone-err.txt &
game_pid=$!
pids+=($game_pid)
window=$(find_window Velkaran gone-err.txt)
expect_window_picture "$window" expected-title.png gone-title.png "the headless title frame scaled"
kill "$x_server_pid"
wait "$x_server_pid" || true
wait_for_exit "$game_pid"

echo "game window test passed: ${#shots[@]} screenshots are frames of the replay of $(grep -c '^at' session.txt) input lines"
