#!/usr/bin/env bash
# The tour in a real window on an X server (Xvfb), driven from outside with real pointer and key
# events (xdotool):
#  1. the window's picture, as a screenshot, is the headless frame of the same scene scaled to
#     the window (the golden pictures of the tour's headless test);
#  2. the session recorded with --record, replayed headless, gives the same frames as the
#     window showed, frame for frame.
#  3. closing the window, as a window manager asks a window to close, ends the program at once
#     with status 0, and the record says so.
# Usage: window_test.sh TOUR GOLDEN_DIR WORK_DIR WM_CLOSE
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tour=$1
golden=$2
work=$3
wm_close=$4

rm -rf "$work"
mkdir -p "$work"
cd "$work"

source "$here/x_session.sh"
start_x_server

"$tour" --record=session.txt --frames=live /f0 >out.txt 2>err.txt &
tour_pid=$!
pids+=($tour_pid)
window=$(find_window Velkaran_tour err.txt)
xdotool windowfocus "$window"
expect_window_size "$window" 640 480

# Waits until the window shows the golden frame $1 scaled twice; saves the screenshot as $2.
expect_picture() {
  convert "$golden/$1" -scale 200% "expected-$2"
  expect_window_picture "$window" "expected-$2" "$2" "$1 scaled"
}

# Scene 1, as the window presents it first.
expect_picture tour-frame-000030.png text-scene.png

# On through the scenes with keys and a click, as the headless test's script does.
step() { "$@"; sleep 0.3; }
xdotool mousemove --window "$window" 320 240
step xdotool key space
step xdotool click 1
step xdotool key Return
step xdotool key a
step xdotool key b
step xdotool key F1
step xdotool key x

# Scene 8: window point (201, 201) is screen pixel (100, 100) at twice the size.
xdotool mousemove --window "$window" 201 201
expect_picture tour-frame-000460.png cursor-scene.png

# A wider window: the picture stays 4:3 at twice its size, centred between black bands, and
# the pointer over the band on the left counts as the picture's left edge.
xdotool windowsize "$window" 800 480
sleep 0.3
xdotool mousemove --window "$window" 20 201
sleep 0.5
import -window "$window" wide.png

# The window's own keys: Alt+Enter and F11 switch to fullscreen and back, and never reach the
# program (an Enter would end the scene). Without a window manager, as here, the window does
# not come back to its size, so nothing is compared on the screen after them.
step xdotool key alt+Return
step xdotool key alt+Return
step xdotool key F11
step xdotool key F11
xdotool key Escape
wait_for_exit "$tour_pid"
[[ $program_status == 0 ]] || fail "the tour ended with status $program_status: $(cat err.txt)"
grep -q "Tour finished." out.txt || fail "no closing line: $(cat out.txt)"

if grep -E 'key (Enter|F11)$' session.txt | tail -n +2 | grep -q .; then
  fail "the window's keys reached the program: $(grep -E 'key (Enter|F11)$' session.txt)"
fi
clamped=$(grep -m1 '^at [0-9]* move 0 100$' session.txt) || fail "no clamped move in: $(tail -3 session.txt)"
frame=$(( $(echo "$clamped" | cut -d' ' -f2) + 1 ))
convert "live/$(printf 'frame-%06d.png' $frame)" -scale 200% -background black -gravity center -extent 800x480 \
  expected-wide.png
count_differing wide.png expected-wide.png
[[ $differing == 0 ]] || fail "the wide window does not show frame $frame between bands: $differing pixels differ"

# The recorded session, replayed headless.
"$tour" --headless --script=session.txt --frames=replay /f0 >replay-out.txt 2>replay-err.txt ||
  fail "the replay ended with status $?: $(cat replay-err.txt)"
live_frames=$(ls live | wc -l)
(( live_frames > 10 )) || fail "the window run wrote only $live_frames frames"
diff <(ls live) <(ls replay) >/dev/null || fail "the replay wrote other frames: $(diff <(ls live) <(ls replay) | head -5)"
for frame in live/*.png; do
  cmp -s "$frame" "replay/${frame#live/}" || fail "frame ${frame#live/} differs between the window and the replay"
done
# Closing the window in the middle of a scene.
"$tour" --record=closed.txt >closed-out.txt 2>closed-err.txt &
tour_pid=$!
pids+=($tour_pid)
window=$(find_window Velkaran_tour closed-err.txt)
sleep 0.5
"$wm_close" "$window"
wait_for_exit "$tour_pid"
[[ $program_status == 0 ]] || fail "closing the window ended the tour with status $program_status: $(cat closed-err.txt)"
grep -q "Tour finished." closed-out.txt && fail "the tour ran on to its end after the window closed"
tail -1 closed.txt | grep -q '^at [0-9]* close$' || fail "no close in the record: $(tail -1 closed.txt)"

echo "window test passed: 3 screenshots, $live_frames frames replayed identically ($(grep -c '^at' session.txt) input lines)"
