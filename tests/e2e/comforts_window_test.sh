#!/usr/bin/env bash
# The window's comforts, tried on an X server (Xvfb) with real pointer and key events (xdotool),
# the game started from the build folder as the play command starts it:
#  1. the window is titled Velkaran, has the game's icon, and first takes the largest whole
#     multiple of the picture that fits comfortably on the screen (2x on 1024x768, 3x on
#     1920x1080); a display that cannot be opened is named;
#  2. the system pointer is hidden over the picture and shown over the border, and kept with
#     --system-pointer (asked of the X server through XFIXES);
#  3. full screen and back shows the whole picture each time: without a window manager, with one
#     (openbox, which then holds the window full screen), after it quit (leaving its check
#     property on the root, naming a window gone with it) and with the root naming a window that
#     does not name itself back, the last two taken for no manager;
#  4. a session killed (SIGKILL) in the middle of a game is taken over with --resume at the frame
#     where its script stopped, showing the same picture; played on and closed, the whole
#     script replays headless, every check line found true, to the picture the window showed;
#  5. F9 after a person's move and the computer's reply brings back the position before the
#     move, and the person plays another; the move cut off is kept and can be resumed; F9 held
#     down is one step back, and twenty steps back (with a window manager, in step 3) leave the
#     window where it was and the game's open files as they were;
#  6. --speed=0.5, then F8 up to 4: model time (frames of the script) against the wall clock;
#  7. F12 writes the frame on the screen as a PNG into the pictures folder, the title says where,
#     and it is the headless frame of that moment; the window's keys never reach the program;
#  8. damaged or foreign session files are refused with a message naming the line.
# Usage: comforts_window_test.sh BUILD_DIR WORK_DIR CURSOR_PROBE WM_CLOSE WM_CHECK
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
work=$2
cursor_probe=$3
wm_close=$4
wm_check=$5

rm -rf "$work"
mkdir -p "$work"
cd "$work"
source "$here/x_session.sh"
sessions="$HOME/.local/state/velkaran/sessions"

# Page point (x, y) under the pointer: the picture at twice its size, page (5, 5) its corner.
point_at() { xdotool mousemove --window "$window" $(( 2 * $1 )) $(( 2 * $2 )); }
square_left() { echo $(( ($1 / 4 % 2 ? 45 : 74) + 58 * ($1 % 4) )); }
square_top() { echo $(( 5 + 29 * ($1 / 4) )); }
point_at_square() { point_at $(( $(square_left "$1") + 14 )) $(( $(square_top "$1") + 14 )); }
point_away() { point_at 10 230; }
click_square() { point_at_square "$1"; xdotool click 1; sleep 0.3; }
changed_squares() {
  local s x y changed=()
  for s in $(seq 0 31); do
    x=$(( 2 * ($(square_left "$s") + 8 - 5) ))
    y=$(( 2 * ($(square_top "$s") + 12 - 5) ))
    if [[ $(compare -metric AE "$1[28x28+$x+$y]" "$2[28x28+$x+$y]" null: 2>&1 || true) != 0 ]]; then
      changed+=("$s")
    fi
  done
  echo "${changed[*]}"
}

# Starts the game in the build folder with arguments "$@"; sets game_pid, game_err (its error
# output) and window.
start_game() {
  local name=$1
  shift
  game_err="$name-err.txt"
  (cd "$build" && exec ./velkaran "$@") >"$name-out.txt" 2>"$game_err" &
  game_pid=$!
  pids+=($game_pid)
  window=$(find_window 'Velkaran.*' "$name-err.txt")
  xdotool windowfocus "$window"
}
title_of() { xprop -id "$1" WM_NAME | sed -e 's/^[^"]*"//' -e 's/"$//'; }
last_frame() { grep '^at ' "$1" | tail -1 | cut -d' ' -f2; }
newest_session() { ls -t "$sessions"/*.txt | sed -n 1p; }

# The title screen as the headless run draws it, at twice its size.
printf 'at 5 key Escape\n' >title-script.txt
(cd "$build" && ./velkaran --headless --script="$work/title-script.txt" --frames="$work/reference" \
   --frame-select=4 >/dev/null 2>"$work/reference-err.txt") || fail "the headless title run failed"
convert reference/frame-000004.png -scale 200% title-2x.png
# ... and with the game's pointer in the top left corner, where the system pointer waits.
printf 'at 3 move 0 0\nat 5 key Escape\n' >corner-script.txt
(cd "$build" && ./velkaran --headless --script="$work/corner-script.txt" --frames="$work/corner" \
   --frame-select=4 >/dev/null 2>"$work/reference-err.txt") || fail "the headless title run failed"
convert corner/frame-000004.png -scale 200% corner-2x.png
convert corner/frame-000004.png -scale 300% corner-3x.png

# ---- 1. Title, icon, first size ---------------------------------------------------------------------

start_x_server 1920x1080
start_game big
expect_window_size "$window" 960 720
xdotool key Escape
wait_for_exit "$game_pid"
stop_x_server

start_x_server
start_game plain
[[ $(title_of "$window") == Velkaran ]] || fail "the window is titled '$(title_of "$window")'"
# sed reads the whole output: with head, xprop could die of a closed pipe, failing the pipeline.
icon=$(xprop -id "$window" _NET_WM_ICON | sed -n 1p)
[[ $icon == *"Icon (64 x 64)"* ]] || fail "no 64 x 64 icon on the window: $icon"
# The icon is the drawn piece: opaque red in the middle, transparent in the corners.
xprop -id "$window" -notype 32c _NET_WM_ICON | tr -d ' ' | cut -d= -f2 | tr ',' '\n' >icon.txt
corner=$(sed -n 3p icon.txt)
middle=$(sed -n $(( 3 + 36 * 64 + 31 ))p icon.txt)
(( corner >> 24 == 0 )) || fail "the icon's corner is not transparent: $corner"
(( middle >> 24 == 255 && (middle >> 16 & 255) > 2 * (middle & 255) )) || fail "the icon's middle is not opaque red: $middle"
expect_window_size "$window" 640 480
expect_window_picture "$window" title-2x.png plain-title.png "the title at twice its size"

# ---- 2. The system pointer ---------------------------------------------------------------------------

xdotool mousemove --window "$window" 300 200
sleep 0.3
[[ $("$cursor_probe") == hidden* ]] || fail "the system pointer shows over the picture: $("$cursor_probe")"
xdotool windowsize "$window" 800 480
sleep 0.3
xdotool mousemove --window "$window" 30 200
sleep 0.3
[[ $("$cursor_probe") == shown* ]] || fail "the system pointer is hidden over the border: $("$cursor_probe")"
xdotool mousemove --window "$window" 400 200
sleep 0.3
[[ $("$cursor_probe") == hidden* ]] || fail "the system pointer shows over the picture again: $("$cursor_probe")"
xdotool windowsize "$window" 640 480

# ---- 3. Full screen and back, without a window manager ---------------------------------------------

# The system pointer waits in the screen's corner, where the full screen's picture begins: the
# game's pointer goes there.
fullscreen_and_back() {  # $1: a word for the messages; $2: "managed" when a window manager runs
  xdotool key F11
  sleep 0.5
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended on full screen $1: $(cat "$game_err")"
  # The whole screen, kept to be seen when the test fails.
  import -window root "full-$1.png"
  expect_window_size "$window" 1024 768 "in full screen $1 (see $PWD/full-$1.png)"
  # Asked of a window manager, full screen is a state the manager sets on the window; taken by
  # the window itself, it is only a size.
  if [[ ${2:-} == managed ]]; then
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
      fail "full screen $1 is not the window manager's: $(xprop -id "$window" _NET_WM_STATE)"
  fi
  convert "full-$1.png" -crop 960x720+32+24 +repage "full-$1-picture.png"
  [[ $(compare -metric AE "full-$1-picture.png" corner-3x.png null: 2>&1 || true) == 0 ]] ||
    fail "full screen $1 does not show the whole picture at three times its size (see $PWD/full-$1.png)"
  xdotool key alt+Return
  sleep 0.5
  expect_window_size "$window" 640 480 "back from full screen $1"
  expect_window_picture "$window" corner-2x.png "back-$1.png" "the title at twice its size after full screen $1"
}
xdotool mousemove 0 0
sleep 0.3
fullscreen_and_back "without a window manager"
xdotool key Escape
wait_for_exit "$game_pid"
[[ $program_status == 0 ]] || fail "Escape on the title ended the game with status $program_status"

# ---- ... and with one ---------------------------------------------------------------------------------

openbox >openbox.log 2>&1 &
wm_pid=$!
pids+=($wm_pid)
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
start_game managed --system-pointer
# The window manager frames the window; the picture inside is the same.
sleep 0.5
expect_window_size "$window" 640 480
xdotool mousemove --window "$window" 300 200
sleep 0.3
[[ $("$cursor_probe") == shown* ]] || fail "--system-pointer did not keep the pointer: $("$cursor_probe")"
xdotool mousemove 0 0
sleep 0.3
fullscreen_and_back "with a window manager" managed
xdotool key Escape
wait_for_exit "$game_pid"

# Twenty steps back leave the window where it was, the same window, and the game's files as
# they were: nothing is opened again or left open at each.
start_game twenty
point_at 20 20
xdotool click 1
point_away
sleep 2
geometry() { xdotool getwindowgeometry "$window" | tr -s ' ' | tr '\n' ' '; }
files() { find "/proc/$game_pid/fd" -mindepth 1 | wc -l; }
where_before=$(geometry)
files_before=$(files)
for _ in $(seq 20); do
  xdotool key F9
  sleep 0.25
done
sleep 0.5
[[ $(xdotool search --name '^Velkaran' | wc -l) == 1 ]] || fail "twenty steps back left $(xdotool search --name '^Velkaran' | wc -l) windows"
[[ $(geometry) == "$where_before" ]] || fail "twenty steps back moved the window: $where_before, then $(geometry)"
[[ $(files) == "$files_before" ]] ||
  fail "twenty steps back changed the game's open files from $files_before to $(files): $(ls -l "/proc/$game_pid/fd")"
(( $(grep -c '^# taken over' "$(newest_session)") == 20 )) ||
  fail "twenty presses of F9 took $(grep -c '^# taken over' "$(newest_session)") steps back"
xdotool key Escape
wait_for_exit "$game_pid"
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null || true

# ---- ... and after it quit ------------------------------------------------------------------------

# The window manager's check property stays on the root, naming a window that went with it: the
# game must not ask a manager that is gone. Then the root names the game's own window, which
# exists but does not name itself back, as when a new window takes the old one's id.
left=$(xprop -root _NET_SUPPORTING_WM_CHECK)
[[ $left == *"window id #"* ]] || fail "openbox took its check property with it: $left"
xwininfo -id "${left##* }" >/dev/null 2>&1 && fail "the window openbox named still exists: $left"
start_game quit
xdotool mousemove 0 0
sleep 0.3
fullscreen_and_back "after the window manager quit"
"$wm_check" "$window"
[[ $(xprop -root _NET_SUPPORTING_WM_CHECK) == *"window id # $(printf '0x%x' "$window")" ]] ||
  fail "the root does not name the game's window: $(xprop -root _NET_SUPPORTING_WM_CHECK)"
fullscreen_and_back "with the root naming a window that does not name itself"
xdotool key Escape
wait_for_exit "$game_pid"

# A display that cannot be opened is named.
status=0
(cd "$build" && DISPLAY=:99 ./velkaran) >nodisplay-out.txt 2>nodisplay-err.txt || status=$?
[[ $status == 255 ]] || fail "no display: status $status"
grep -q "display ':99'" nodisplay-err.txt || fail "the message does not name the display: $(cat nodisplay-err.txt)"

# ---- 4. Killed, taken over, played on ------------------------------------------------------------------

start_game killed
point_at 20 20
xdotool click 1
point_away
sleep 1
click_square 21
click_square 17
point_away
expect_window_settles "$window" killed-before.png
session=$(newest_session)
sleep 1.5  # a check line at least, past the last input
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null || true
stopped=$(last_frame "$session")

start_game resumed --resume
expect_window_picture "$window" killed-before.png resumed.png "the picture from before the kill"
grep -q "^# taken over at frame $stopped\$" "$session" ||
  fail "not taken over at frame $stopped, where the script stopped: $(grep '^# taken' "$session")"
[[ $(cat resumed-out.txt) == $'Red = 1\nBlack = 0\nDiff = 2' ]] || fail "console after --resume: $(cat resumed-out.txt)"
# Played on: a piece picked up and put back, then the window closed.
click_square 22
click_square 22
point_away
expect_window_settles "$window" played-on.png
sleep 1.2
"$wm_close" "$window"
wait_for_exit "$game_pid"
[[ $program_status == 0 ]] || fail "closing the taken-over window: status $program_status"
close_frame=$(last_frame "$session")
tail -1 "$session" | grep -q close || fail "the script does not end with the close: $(tail -1 "$session")"
(cd "$build" && ./velkaran --headless --script="$session" --frames="$work/replay" \
   --frame-select=$(( close_frame - 1 )) >replay-out.txt 2>replay-err.txt) ||
  fail "the whole session does not replay headless: $(cat "$build/replay-err.txt" 2>/dev/null || cat replay-err.txt)"
convert "replay/$(printf 'frame-%06d.png' $(( close_frame - 1 )))" -scale 200% replayed-end.png
[[ $(compare -metric AE replayed-end.png played-on.png null: 2>&1 || true) == 0 ]] ||
  fail "the headless replay's last frame is not what the window showed (see $work/replayed-end.png)"
checks=$(grep -c ' check ' "$session")
(( checks > 5 )) || fail "only $checks check lines in the session"

# ---- 5. F9 takes a move back ------------------------------------------------------------------------------

start_game rewind
point_at 20 20
xdotool click 1
point_away
sleep 6  # well past the start of the game, so that five seconds back is within it
import -window "$window" rewind-before.png
click_square 21
click_square 17
point_away
expect_window_settles "$window" rewind-replied.png rewind-before.png
sleep 0.5
xdotool key F9
sleep 0.5
window=$(find_window 'Velkaran.*' rewind-err.txt)
expect_window_picture "$window" rewind-before.png rewind-back.png "the position before the move"
click_square 22
click_square 18
point_away
expect_window_settles "$window" rewind-other.png rewind-back.png
changed=" $(changed_squares rewind-before.png rewind-other.png) "
[[ $changed =~ ^\ (8|9|10|11)\ (12|13|14|15)\ 18\ 22\ $ ]] ||
  fail "after going back, the other move changed squares$changed, not 18, 22 and a red man's step"
rewound=$(newest_session)
grep -q 'key F9' "$rewound" && fail "F9 reached the program"
# The move F9 cut off is kept: the session as it stood, in a file of its own beside it.
abandoned="${rewound%.txt}-abandoned-1.txt"
[[ -f $abandoned ]] || fail "the play F9 cut off is not kept: $(ls "$sessions")"
grep -q '^# taken over' "$abandoned" && fail "the kept continuation was cut too: $(grep '^# taken' "$abandoned")"
xdotool key Escape  # ends the game: the result shows
sleep 0.3
xdotool key Escape  # back to the title
sleep 0.3
xdotool key Escape  # quits
wait_for_exit "$game_pid"

# The continuation F9 abandoned plays on where it stood: the computer's reply on the screen.
start_game abandoned "--resume=$abandoned"
expect_window_picture "$window" rewind-replied.png abandoned-resumed.png "the abandoned continuation's last picture"
"$wm_close" "$window"
wait_for_exit "$game_pid"

# F9 held down for a second is one press: one step back, however often the keyboard repeats it.
start_game held
point_at 20 20
xdotool click 1
point_away
sleep 7
held_session=$(newest_session)
before_held=$(last_frame "$held_session")
xdotool keydown F9
sleep 1
xdotool keyup F9
sleep 0.5
takeovers=$(grep -c '^# taken over' "$held_session" || true)
[[ $takeovers == 1 ]] || fail "F9 held for a second went back $takeovers times: $(grep '^# taken' "$held_session")"
back_to=$(grep '^# taken over' "$held_session" | awk '{ print $NF }')
(( back_to > before_held - 400 && back_to > 0 )) ||
  fail "F9 held went back to frame $back_to from frame $before_held or later: more than one step"
"$wm_close" "$window"
wait_for_exit "$game_pid"

# ---- 6. Speed ---------------------------------------------------------------------------------------------

# Keys at two moments of the wall clock; the frames the script gives them are model time. The
# game's mode runs at 59.7 frames a second.
model_rate() {  # $1: session; prints model seconds per wall second between the last two key lines
  local t0 t1 f0 f1
  t0=$(date +%s.%N)
  xdotool key x
  sleep 2
  t1=$(date +%s.%N)
  xdotool key x
  sleep 0.3
  read -r f0 f1 < <(grep ' key x$' "$1" | tail -2 | cut -d' ' -f2 | tr '\n' ' ')
  awk -v f0="$f0" -v f1="$f1" -v t0="$t0" -v t1="$t1" 'BEGIN { print (f1 - f0) / 59.7 / (t1 - t0) }'
}
within() { awk -v r="$1" -v s="$2" 'BEGIN { print (r >= s * 0.85 && r <= s * 1.15) ? 1 : 0 }'; }
start_game slow --speed=0.5
sleep 0.5
[[ $(title_of "$window") == "Velkaran - speed 0.5" ]] || fail "title at speed 0.5: $(title_of "$window")"
rate=$(model_rate "$(newest_session)")
[[ $(within "$rate" 0.5) == 1 ]] || fail "at speed 0.5 model time ran $rate times the wall clock"
rates="0.5: $rate"
xdotool key F8 F8 F8
sleep 0.3
[[ $(title_of "$window") == "Velkaran - speed 4" ]] || fail "title after F8 three times: $(title_of "$window")"
rate=$(model_rate "$(newest_session)")
[[ $(within "$rate" 4) == 1 ]] || fail "at speed 4 model time ran $rate times the wall clock"
rates="$rates, 4: $rate"
xdotool key F7 F7
sleep 0.3
[[ $(title_of "$window") == Velkaran ]] || fail "title back at speed 1: $(title_of "$window")"
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool key Escape
wait_for_exit "$game_pid"

# ---- 7. Screenshot ------------------------------------------------------------------------------------------

start_game shot
point_at 150 100
expect_window_settles "$window" shot-window.png
xdotool key F12
sleep 0.5
shot=$(ls "$HOME"/Pictures/velkaran-*.png 2>/dev/null | sed -n 1p)
[[ -n $shot ]] || fail "no screenshot in $HOME/Pictures"
[[ $(title_of "$window") == "Velkaran - screenshot $shot" ]] || fail "the title does not say where: $(title_of "$window")"
[[ $(identify -format '%wx%h %[type]' "$shot") == "320x240 Palette" ]] ||
  fail "the screenshot is $(identify -format '%wx%h %[type]' "$shot"), not a 320x240 palette picture"
session=$(newest_session)
# The window's keys of this and the earlier sessions never reached the program.
xdotool key F7 F8
sleep 0.3
xdotool key Escape
wait_for_exit "$game_pid"
escape_frame=$(last_frame "$session")
(cd "$build" && ./velkaran --headless --script="$session" --frames="$work/shot-replay" \
   --frame-select=$(( escape_frame - 1 )) >/dev/null 2>shot-replay-err.txt) || fail "the screenshot session does not replay"
[[ $(compare -metric AE "$shot" "shot-replay/$(printf 'frame-%06d.png' $(( escape_frame - 1 )))" null: 2>&1 || true) == 0 ]] ||
  fail "the screenshot is not the headless frame of that moment"
if grep -hE 'key (F7|F8|F9|F11|F12|Enter)$' "$sessions"/*.txt; then fail "a window key reached the program"; fi

# ---- 8. Damaged and foreign sessions ------------------------------------------------------------------------

refused() {  # $1: file, $2: the status, $3: the start of the message after the program's name
  local status=0
  (cd "$build" && ./velkaran --resume="$work/$1") >refused-out.txt 2>refused-err.txt || status=$?
  [[ $status == "$2" ]] || fail "$1: status $status, not $2: $(cat refused-err.txt)"
  grep -qF "velkaran: $work/$1:$3" refused-err.txt || fail "$1: the message does not name the line: $(cat refused-err.txt)"
}
cp reference/frame-000004.png foreign.png
refused foreign.png 2 "1: byte 0x89 is not text"
sed '0,/ check /s/\( check \)\(.\)/\1f/' "$session" >edited.txt
line=$(grep -n ' check ' edited.txt | sed -n 1p | cut -d: -f1)
if cmp -s edited.txt "$session"; then sed -i "${line}s/ check f/ check 0/" edited.txt; fi
refused edited.txt 5 "$line: frame"
head -c 300 "$session" | head -n -1 >cut.txt
printf 'at 999999 jump\n' >>cut.txt
refused cut.txt 2 "$(wc -l <cut.txt): unknown action 'jump'"

# A session in which the program ended has nothing to take over: the replay says so.
printf 'at 5 key Escape\n' >quit-input.txt
(cd "$build" && ./velkaran --headless --script="$work/quit-input.txt" --record="$work/quit.txt") >/dev/null 2>&1 ||
  fail "the headless run that quits did not end well"
status=0
(cd "$build" && ./velkaran --resume="$work/quit.txt") >quit-out.txt 2>quit-err.txt || status=$?
grep -q "while its session was replayed, before frame .*: there is nothing to take over" quit-err.txt ||
  fail "resuming a session that ended: status $status, $(cat quit-err.txt)"

echo "comforts window test passed (model time against the wall clock at speed $rates)"
