# Shell functions of the real-window tests: an X server of the test's own (Xvfb), the program's
# window, screenshots compared with pictures, and the program's end. Sourced by a test script
# that runs under `set -euo pipefail` in its work folder; it stops whatever it started on exit.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The programs keep their sessions and screenshots in the user's folders: here, a home of the
# test's own.
export HOME="$PWD/home"
unset XDG_STATE_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"

# Programs to stop when the test ends, however it ends, before the X server they show on: a
# program whose display goes away first may never get to its end.
pids=()
x_server_pid=""
stop_started() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  [[ -z $x_server_pid ]] || kill "$x_server_pid" 2>/dev/null || true
}
trap stop_started EXIT

# An X server of our own ($1: its screen's size, 1024x768 when not given); it tells its display
# number when it is ready. The pointer then waits
# in a corner, away from where windows map, so that no movement reaches a program unasked.
start_x_server() {
  Xvfb -noreset -displayfd 3 -screen 0 "${1:-1024x768}x24" 3>display.txt 2>xvfb.log &
  x_server_pid=$!
  for _ in $(seq 100); do [[ -s display.txt ]] && break; sleep 0.1; done
  [[ -s display.txt ]] || fail "Xvfb did not start: $(cat xvfb.log)"
  export DISPLAY=":$(cat display.txt)"
  rm display.txt
  xdotool mousemove 0 0
}

# Ends the X server started last, before another is started.
stop_x_server() {
  kill "$x_server_pid" 2>/dev/null || true
  wait "$x_server_pid" 2>/dev/null || true
  x_server_pid=""
}

# The id of the window titled exactly $1, once it has mapped; $2 is the program's error output,
# shown when no window comes.
find_window() {
  local found
  found=$(timeout 20 xdotool search --sync --name "^$1\$" | sed -n 1p) || fail "no window $1: $(cat "$2")"
  echo "$found"
}

# Fails unless window $1 is $2 x $3 pixels; $4, when given, ends the failure message.
expect_window_size() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  [[ $WIDTH == "$2" && $HEIGHT == "$3" ]] || fail "window is ${WIDTH}x${HEIGHT}, not $2x$3${4:+ $4}"
}

# Sets `differing` to the number of pixels in which the pictures $1 and $2 differ (files, or
# parts of files as ImageMagick names them). Anything but a count from compare - a missing or
# unreadable file, pictures of different sizes - fails the test. Call it from the test's own
# shell, not in $(...), so that the failure ends the test.
count_differing() {
  local status=0
  differing=$(compare -metric AE "$1" "$2" null: 2>&1) || status=$?
  if (( status > 1 )) || [[ ! $differing =~ ^[0-9]+(\.[0-9]+)?(e\+[0-9]+)?$ ]]; then
    fail "compare $1 $2 failed (status $status): $differing"
  fi
}

# Waits until window $1 shows exactly the picture in file $2 (window-sized), saving the last
# screenshot as $3; $4 names the picture in the failure message.
expect_window_picture() {
  for _ in $(seq 50); do
    import -window "$1" "$3"
    count_differing "$3" "$2"
    [[ $differing == 0 ]] && return 0
    sleep 0.2
  done
  fail "the window does not show $4: $differing pixels differ (see $PWD/$3)"
}

# Waits until window $1 shows the same picture in two screenshots in a row, a picture other than
# the one in file $3 when given, and saves it as $2: for a screen that waits for input.
expect_window_settles() {
  local since_last="" changed
  import -window "$1" "$2"
  for _ in $(seq 50); do
    sleep 0.2
    mv "$2" "earlier-$2"
    import -window "$1" "$2"
    count_differing "$2" "earlier-$2"
    since_last=$differing
    changed=yes
    if [[ -n ${3:-} ]]; then
      count_differing "$2" "$3"
      [[ $differing == 0 ]] && changed=no
    fi
    if [[ $since_last == 0 && $changed == yes ]]; then
      rm -f "earlier-$2"
      return 0
    fi
  done
  fail "the window did not settle on a new picture for $2 (last change: $since_last pixels; see $PWD/$2)"
}

# Waits up to ten seconds for the program $1 (a child of this shell) to end, and sets
# program_status to its exit status.
wait_for_exit() {
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "the program $1 still runs ten seconds later"
  program_status=0
  wait "$1" || program_status=$?
}
