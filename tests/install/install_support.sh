# Shared by the install and package tests: what an installed game holds, and a check of one run.

# Every file of the game's install under its prefix, in sorted order.
installed_files() {
  cat <<'LIST'
games/velkaran
share/applications/velkaran.desktop
share/doc/velkaran/README.md
share/doc/velkaran/changelog.gz
share/doc/velkaran/copyright
share/games/velkaran/velkaran.dat
share/icons/hicolor/128x128/apps/velkaran.png
share/icons/hicolor/256x256/apps/velkaran.png
share/icons/hicolor/32x32/apps/velkaran.png
share/icons/hicolor/48x48/apps/velkaran.png
share/icons/hicolor/64x64/apps/velkaran.png
share/man/man6/velkaran.6.gz
LIST
}

# The settings the game prints when started without options.
settings=$'Red = 1\nBlack = 0\nDiff = 2\n'

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_run WHAT STATUS STDOUT STDERR: compares the last run (run_in) with what it should give.
expect_run() {
  local what=$1
  [[ $run_status == "$2" ]] || fail "$what: status $run_status, not $2"
  [[ $run_out == "$3" ]] || fail "$what: standard output is"$'\n'"$run_out"$'\n'"not"$'\n'"$3"
  [[ $run_err == "$4" ]] || fail "$what: standard error is"$'\n'"$run_err"$'\n'"not"$'\n'"$4"
}

# run_in FOLDER COMMAND...: runs the command in FOLDER with no input, keeping its status and
# its output in run_status, run_out and run_err (each exactly as written, trailing newlines too).
run_in() {
  local folder=$1
  shift
  local out err
  out=$(mktemp) err=$(mktemp)
  run_status=0
  (cd "$folder" && exec timeout -s KILL 60 "$@" < /dev/null > "$out" 2> "$err") || run_status=$?
  run_out=$(cat "$out"; echo .) run_err=$(cat "$err"; echo .)
  run_out=${run_out%.} run_err=${run_err%.}
  rm -f "$out" "$err"
}

# A short headless session: the title screen is drawn, then Escape ends the program.
write_title_script() {
  printf 'seed 5\nat 40 move 20 20\nat 60 key Escape\n' > "$1"
}

# Frames $1 and $2 folders hold the same files with the same bytes, and at least one.
same_frames() {
  local a=$1 b=$2 what=$3 files
  files=$(cd "$a" 2>/dev/null && ls)
  [[ -n $files ]] || { fail "$what: no frames in $a"; return; }
  [[ $files == "$(cd "$b" 2>/dev/null && ls)" ]] || { fail "$what: $a and $b hold different frames"; return; }
  local f
  for f in $files; do
    cmp -s "$a/$f" "$b/$f" || fail "$what: $a/$f differs from $b/$f"
  done
}

# The arguments of each test here (BUILD_DIR VERSION WORK_DIR) as build, version and work, the
# work folder made anew; the tests find the archive as a person would, without VELKARAN_DATA.
start_test() {
  build=$(cd "$1" && pwd)
  version=$2
  work=$3
  unset VELKARAN_DATA
  rm -rf "$work"
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
}

# Runs lintian on package $1 as strictly as it goes, keeping its report in $2: its informational
# tags are printed, not counted; an error or a warning fails the test.
expect_lintian_clean() {
  lintian --allow-root --pedantic --display-info "$1" > "$2" 2>&1 || true
  cat "$2"
  if grep -E '^[EW]: ' "$2" > /dev/null; then
    fail "lintian reports errors or warnings in $(basename "$1")"
  fi
}
