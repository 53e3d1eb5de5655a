#!/usr/bin/env bash
# Real prints end to end, checked pixel for pixel against the raster page.
#
#   print_e2e.sh cups|file BMPPRINT BMPPAGE BMPMAKE PPMCOMPARE [PWGPAGE TEST_GUI]
#
# cups: starts the CUPS scheduler when it is not running (and stops it
# afterwards), adds a cups-pdf queue as the default, prints known BMPs
# through bmpprint, waits for cups-pdf's PDF and compares it, rasterised by
# Ghostscript at the device's resolution, with bmppage's page for the same
# paper, resolution and settings. Then a driverless (IPP Everywhere) printer simulated by
# ippeveprinter, Letter with quarter-inch margins and PWG raster: the page
# it receives, read by PWGPAGE, has the queue's paper and the picture where
# the layout puts it; TEST_GUI checks the printer's paper and its reset on
# that queue. Needs root or sudo without a password; skipped (77) otherwise.
# file: no scheduler answers, so bmpprint writes the PDF file of the
# fallback; the same comparison, the file names and the failures.
set -euo pipefail
mode=$1 print=$2 page=$3 make=$4 compare=$5 pwgpage=${6:-} testgui=${7:-}
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
# A step that fails without a check of its own still says which it was.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (exit $?)" >&2' ERR
command -v pdfinfo >/dev/null ||
  skip "pdfinfo (poppler-utils) is not installed"
command -v gs >/dev/null || skip "gs (ghostscript) is not installed"

dir=$(mktemp -d)
cleanup_steps=()
cleanup() {
  local i
  for ((i = ${#cleanup_steps[@]} - 1; i >= 0; i--)); do eval "${cleanup_steps[i]}" || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$dir/run"

# Known pictures: bits, width, height, dpi; then the print settings. Each
# case enlarges, reduces, keeps or stretches, at a different place.
cases=(
  "24 37 23 72|--paper 2,3 --dpi 150 --margins 0.25,0.25,0.25,0.25 --size 1"
  "8 301 203 300|--paper 2,3 --dpi 150 --margins 0.3,0.2,0.1,0.4 --size 3 --specified 1.3,0.9 --position 0"
  "1 45 31 72|--paper 3,2 --dpi 100 --margins 0.5,0.5,0.5,0.5 --size 0 --position 8"
  "4 29 41 72|--paper 2,2 --dpi 120 --margins 0.1,0.2,0.3,0.4 --size 2"
  "32 64 48 96|--paper 2,3 --dpi 150 --margins 1,0.25,0.25,0.25 --size 1 --gamma 1.8 --position 2"
  # A page big enough to go to the file in more than one strip.
  "24 700 500 300|--paper 5,5 --dpi 300 --margins 0,0,0,0 --size 2"
  # Enlarged by whole factors: the file holds the picture's own pixels.
  "24 50 40 100|--paper 2,3 --dpi 300 --margins 0.25,0.25,0.25,0.25 --size 0"
  "8 60 45 150|--paper 3,2 --dpi 300 --margins 0.2,0.3,0.2,0.1 --size 0 --position 4"
)

# The case's picture and expected page; sets bmp, settings and dpi.
prepare() {
  local n=$1 entry=${cases[$1]}
  read -r bits w h pdpi <<<"${entry%%|*}"
  settings=${entry#*|}
  bmp="$dir/case$n.bmp"
  "$make" "$bmp" "$w" "$h" "$bits" "$pdpi"
  # shellcheck disable=SC2086
  "$page" "$bmp" --out "$dir/want$n.ppm" $settings
  dpi=$(sed -E 's/.*--dpi ([0-9]+).*/\1/' <<<"$settings")
}

# Rasterises PDF $2 of case $1 as a printer would, with Ghostscript (the
# scheduler's renderer) at the device's own resolution, and compares it
# with the expected page: every pixel the same. (A picture enlarged by a
# factor that is not whole is placed a fraction of a device pixel off the
# grid, so that each device pixel's centre falls on the source pixel the
# layout gives it; a finer rendering shows those fractions.)
check_pdf() {
  local n=$1 pdf=$2
  gs -q -dSAFER -sDEVICE=ppmraw -r"$dpi" -o "$dir/got$n.ppm" "$pdf"
  "$compare" "$dir/want$n.ppm" "$dir/got$n.ppm" ||
    fail "case $n (${cases[$n]}): the printed page differs from the layout"
  rm -f "$dir/got$n.ppm"
}

# Waits (up to 20 seconds) until a job has its partial file in folder $1.
wait_partial() {
  local _
  for _ in $(seq 400); do
    [ -n "$(find "$1" -name '.quennet-pdf-*')" ] && return 0
    sleep 0.05
  done
  fail "no job file appeared in $1"
}

# Runs bmpprint expecting exit status $1 and a message containing $2.
expect_failure() {
  local want=$1 text=$2 rc=0
  shift 2
  "$print" "$@" >"$dir/out" 2>"$dir/err" || rc=$?
  [ "$rc" -eq "$want" ] || fail "bmpprint $*: exit $rc, want $want ($(cat "$dir/err"))"
  grep -qF -- "$text" "$dir/err" || fail "bmpprint $*: message lacks '$text': $(cat "$dir/err")"
}

if [ "$mode" = file ]; then
  # No scheduler answers: every job becomes a PDF file in the documents
  # folder, or in $HOME while there is none.
  export CUPS_SERVER="$dir/no-cups.sock" HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config"
  unset XDG_DOCUMENTS_DIR
  mkdir -p "$HOME"
  # Nothing to list, and a scheduler that cannot be reached says so: an
  # error naming it, not an empty list.
  expect_failure 2 "The CUPS scheduler at $dir/no-cups.sock cannot be reached" --list
  [ ! -s "$dir/out" ] || fail "--list shows queues without a scheduler: $(cat "$dir/out")"
  for n in "${!cases[@]}"; do
    prepare "$n"
    # shellcheck disable=SC2086
    out=$("$print" "$bmp" $settings)
    # Named after the picture.
    want="$HOME/case$n.pdf"
    [ "$out" = "$want" ] || fail "case $n: written to '$out', want '$want'"
    check_pdf "$n" "$out"
  done
  # No display is needed: one that the environment names but that is not
  # there is never gone to, whether the platform is left unset or empty.
  for qpa in "-u QT_QPA_PLATFORM" "QT_QPA_PLATFORM="; do
    nodisplay="env $qpa DISPLAY=nowhere.invalid:0 WAYLAND_DISPLAY=nowhere"
    # shellcheck disable=SC2086
    timeout 20 $nodisplay "$print" "$dir/case0.bmp" --pdf "$dir/nodisplay.pdf" >/dev/null 2>"$dir/err" &&
      [ -z "$(timeout 20 $nodisplay "$print" --list 2>>"$dir/err")" ] && pdfinfo "$dir/nodisplay.pdf" >/dev/null ||
      fail "bmpprint under '$nodisplay': $(cat "$dir/err")"
  done
  # The same picture again never replaces its file; a title names the job.
  out=$("$print" "$dir/case0.bmp")
  [ "$out" = "$HOME/case0 (2).pdf" ] || fail "a second job of case0: written to '$out'"
  out=$("$print" "$dir/case0.bmp" "$dir/case1.bmp" --title "Trip 2026")
  [ "$out" = "$HOME/Trip 2026.pdf" ] || fail "--title: written to '$out'"
  out=$(LC_ALL=C "$print" "$dir/case0.bmp" "$dir/case1.bmp" "$dir/case2.bmp")
  [ "$out" = "$HOME/case0 and 2 more.pdf" ] || fail "three pictures: written to '$out'"
  # The job's name in the user's language.
  out=$(LC_ALL=es_ES.UTF-8 "$print" "$dir/case0.bmp" "$dir/case1.bmp")
  [ "$out" = "$HOME/case0 y 1 más.pdf" ] || fail "two pictures in Spanish: written to '$out'"
  mkdir "$HOME/Documents"
  out=$(LC_ALL=de_DE.UTF-8 "$print" "$dir/case0.bmp")
  [ "$out" = "$HOME/Documents/case0.pdf" ] || fail "with a documents folder: written to '$out'"
  pdfinfo "$out" | grep -q "Page size: *595.* x 842" || fail "German locale: the page is not A4"
  out=$(LC_ALL=en_US.UTF-8 "$print" "$dir/case0.bmp")
  pdfinfo "$out" | grep -q "Page size: *612 x 792" || fail "US locale: the page is not Letter"
  # An explicit file, then the failures.
  "$print" "$dir/case1.bmp" --pdf "$dir/given.pdf" --paper 2,3 --dpi 150 --margins 0.3,0.2,0.1,0.4 \
    --size 3 --specified 1.3,0.9 --position 0 >/dev/null
  prepare 1
  check_pdf 1 "$dir/given.pdf"
  expect_failure 2 "Cannot create file \"$dir/none/x.pdf\"" "$dir/case0.bmp" --pdf "$dir/none/x.pdf"
  HOME="$dir/none" expect_failure 2 "$dir/none/case0.pdf" "$dir/case0.bmp"
  expect_failure 3 "$dir/missing.bmp" "$dir/missing.bmp"
  echo "not a bitmap" >"$dir/text.bmp"
  expect_failure 3 "cannot load" "$dir/text.bmp"
  # The queue may well be there: only the cause is said.
  expect_failure 2 "The CUPS scheduler at $dir/no-cups.sock cannot be reached" "$dir/case0.bmp" --printer nosuchqueue
  ! grep -q "no print queue" "$dir/err" || fail "--printer without a scheduler blames the queue: $(cat "$dir/err")"
  # A picture larger than the page prints, cut, with a warning; one that fits
  # gets none.
  "$print" "$dir/case0.bmp" --pdf "$dir/cut.pdf" --paper 2,2 --margins 0,0,0,0 --size 3 --specified 10,10 \
    >/dev/null 2>"$dir/err" ||
    fail "a cut picture was not printed: $(cat "$dir/err")"
  grep -qF "warning: \"$dir/case0.bmp\": Part of the picture lies outside the printable area" "$dir/err" ||
    fail "a cut picture went unmentioned: $(cat "$dir/err")"
  "$print" "$dir/case0.bmp" --pdf "$dir/cut.pdf" --paper 2,2 --margins 0,0,0,0 --size 1 >/dev/null 2>"$dir/err"
  [ ! -s "$dir/err" ] || fail "a picture that fits was warned about: $(cat "$dir/err")"
  # A scheduler that refuses the connection: named, and the fallback says why.
  for args in "$dir/case0.bmp --printer q" --list; do
    # shellcheck disable=SC2086
    CUPS_SERVER=127.0.0.1:1 expect_failure 2 "cannot be reached" $args
    [ "$(cat "$dir/err")" = "bmpprint: The CUPS scheduler at 127.0.0.1:1 cannot be reached" ] ||
      fail "bmpprint $args with a refusing scheduler: $(cat "$dir/err")"
  done
  out=$(CUPS_SERVER=127.0.0.1:1 "$print" "$dir/case0.bmp" 2>"$dir/err") || fail "fallback with a refusing scheduler"
  grep -qF "The CUPS scheduler at 127.0.0.1:1 cannot be reached: the page was saved as a PDF file" "$dir/err" ||
    fail "the fallback does not say why: $(cat "$dir/err")"
  rm -f "$out"
  expect_failure 2 "--position" "$dir/case0.bmp" --position 9
  [ -z "$(find "$dir/home" -name '*.pdf' -size 0)" ] || fail "an empty PDF was left behind"

  # Several pictures of several kinds, one job, one page each in order, each
  # laid out for its own picture with the same settings; the PDF on
  # standard output.
  pictures=$(cd "$(dirname "$0")/../io/pictures" && pwd)
  three=("$dir/case0.bmp" "$pictures/rgb8.png" "$pictures/rgb.jpg")
  settings="--paper 2,3 --dpi 150 --margins 0.25,0.25,0.25,0.25 --size 1"
  dpi=150
  for n in 0 1 2; do
    # shellcheck disable=SC2086
    "$page" "${three[$n]}" --out "$dir/want$n.ppm" $settings
  done
  # shellcheck disable=SC2086
  "$print" "${three[@]}" --pdf - $settings >"$dir/three.pdf"
  pdfinfo "$dir/three.pdf" | grep -q "^Pages: *3$" || fail "three pictures: not a three-page PDF"
  for n in 0 1 2; do
    gs -q -dSAFER -sDEVICE=ppmraw -r"$dpi" -dFirstPage=$((n + 1)) -dLastPage=$((n + 1)) -o "$dir/got$n.ppm" \
      "$dir/three.pdf"
    "$compare" "$dir/want$n.ppm" "$dir/got$n.ppm" ||
      fail "three pictures: page $((n + 1)) differs from the layout of ${three[$n]}"
  done
  # A bad file among them: named, and nothing printed.
  rc=0
  "$print" "$dir/case0.bmp" "$dir/text.bmp" "$pictures/rgb8.png" --pdf - >"$dir/none.pdf" 2>"$dir/err" || rc=$?
  [ "$rc" -eq 3 ] && grep -qF "$dir/text.bmp" "$dir/err" && [ ! -s "$dir/none.pdf" ] ||
    fail "a bad file among three: exit $rc, $(stat -c %s "$dir/none.pdf") bytes out, $(cat "$dir/err")"
  # Never a PDF onto a terminal.
  if command -v script >/dev/null; then
    rc=0
    script -qec "\"$print\" \"$dir/case0.bmp\" --pdf -" /dev/null >"$dir/tty.out" 2>&1 || rc=$?
    [ "$rc" -eq 2 ] && grep -q "standard output is a terminal" "$dir/tty.out" ||
      fail "--pdf - on a terminal: exit $rc, $(cat "$dir/tty.out")"
  fi

  # Empty values are slips, not choices; the page limit holds without --paper.
  expect_failure 2 "--pdf: empty value" "$dir/case0.bmp" --pdf ""
  expect_failure 2 "--printer: empty value" "$dir/case0.bmp" --printer ""
  expect_failure 2 "The page is too large" "$dir/case0.bmp" --dpi 10000 --pdf "$dir/huge.pdf"
  # Sizes that would print a blank page, or take minutes, are refused at
  # once, naming the value; nothing is written.
  while IFS='|' read -r text args; do
    # shellcheck disable=SC2086
    expect_failure 2 "$text" "$dir/case0.bmp" --pdf "$dir/blank.pdf" $args
    [ ! -e "$dir/blank.pdf" ] || fail "bmpprint $args: wrote a page"
  done <<'CASES'
--margins: not a finite number: nan,nan,nan,nan|--margins nan,nan,nan,nan
--margins 1e300,1,1,1: each from 0 to 1000 inches|--margins 1e300,1,1,1
--margins -1,1,1,1: each from 0 to 1000 inches|--margins -1,1,1,1
--margins 5,5,5,5: no room left on the page of 8.5 x 11 inches|--margins 5,5,5,5 --paper 8.5,11
--specified: not a finite number: inf,inf|--size 3 --specified inf,inf
--specified -5,-5: a width and height above 0|--size 3 --specified -5,-5
--specified: not a finite number: nan,1|--size 3 --specified nan,1
--specified 1e9,1e9: a width and height above 0, at most 1000 inches|--size 3 --specified 1e9,1e9
--size 3 needs --specified W,H|--size 3
--paper 1e-9,1e-9: each side at least 1/72 inch|--paper 1e-9,1e-9
--paper 9,9: 90000 x 90000 device pixels at 10000 dpi|--dpi 10000 --paper 9,9
would print nothing: laid out as asked, it covers 0 x 0 device pixels|--size 3 --specified 0.001,0.001 --dpi 100
would print nothing|--size 0 --dpi 2 --paper 30,30
-o: NAME=VALUE expected, not "name="|-o name=
-o: NAME=VALUE expected, not "=value"|-o =value
CASES
  # Letter at 4800 dpi (2.2 x 10^9 device pixels) is within the bound.
  "$print" "$dir/case0.bmp" --pdf "$dir/fine.pdf" --paper 8.5,11 --dpi 4800 --size 0 >/dev/null
  pdfinfo "$dir/fine.pdf" | grep -q "Page size: *612 x 792" || fail "Letter at 4800 dpi was not printed"
  # "--" ends the options: a file whose name starts with "--" is an input.
  cp "$dir/case0.bmp" "$dir/--case.bmp"
  abs_print=$(realpath "$print")
  (cd "$dir" && "$abs_print" --pdf dashes.pdf -- --case.bmp >/dev/null) ||
    fail "bmpprint -- --case.bmp: exit $?"
  pdfinfo "$dir/dashes.pdf" >/dev/null || fail "bmpprint -- --case.bmp: no PDF"
  # Pipes and devices are refused at once, without an open that could wait.
  mkfifo "$dir/fifo.pdf"
  rc=0
  timeout 20 "$print" "$dir/case0.bmp" --pdf "$dir/fifo.pdf" 2>"$dir/err" || rc=$?
  [ "$rc" -eq 2 ] && grep -q "not a regular file" "$dir/err" ||
    fail "a pipe as the PDF file: exit $rc, $(cat "$dir/err")"
  expect_failure 2 "not a regular file" "$dir/case0.bmp" --pdf /dev/null

  # File names are bytes: the file made is the file named, whatever the
  # encoding, and nothing is made under another name.
  mkdir "$dir/u8" "$dir/h"$'\xe9'
  out=$("$print" "$dir/case0.bmp" --pdf "$dir/u8/"$'\xfe\xfe'".pdf")
  [ "$out" = "$dir/u8/"$'\xfe\xfe'".pdf" ] && [ "$(ls "$dir/u8")" = $'\xfe\xfe'".pdf" ] ||
    fail "a name that is not text: written to '$out', the folder holds '$(ls "$dir/u8")'"
  pdfinfo "$out" >/dev/null || fail "a name that is not text: no complete PDF"
  out=$(HOME="$dir/h"$'\xe9' "$print" "$dir/case0.bmp")
  [ "$out" = "$dir/h"$'\xe9'"/case0.pdf" ] && pdfinfo "$out" >/dev/null ||
    fail "a home folder that is not text: written to '$out'"
  # Without HOME: the home folder of the password database, never the root.
  out=$(env -u HOME "$print" "$dir/case0.bmp")
  pwhome=$(getent passwd "$(id -u)" | cut -d: -f6)
  case $out in "$pwhome"/*) rm -f "$out" ;; *) fail "without HOME: written to '$out'" ;; esac

  # A full disc (the file size limit stands in for it): the file to replace
  # stays as it was, and nothing else is left.
  mkdir "$dir/keep"
  echo precious >"$dir/keep/keep.pdf"
  "$make" "$dir/big.bmp" 3000 2000 24 300
  rc=0
  (ulimit -f 256 && exec "$print" "$dir/big.bmp" --pdf "$dir/keep/keep.pdf" --paper 8,8 --dpi 300) \
    2>"$dir/err" || rc=$?
  [ "$rc" -eq 2 ] && grep -q "File too large" "$dir/err" || fail "full disc: exit $rc, $(cat "$dir/err")"
  [ "$(cat "$dir/keep/keep.pdf")" = precious ] && [ "$(ls -A "$dir/keep")" = keep.pdf ] ||
    fail "full disc: the folder holds $(ls -A "$dir/keep")"

  # A full temporary folder under --pdf -: the message names that folder
  # (the job's file there never had a name the user knows).
  mkdir "$dir/fulltmp"
  rc=0
  (ulimit -f 256 && TMPDIR="$dir/fulltmp" exec "$print" "$dir/big.bmp" --pdf - --paper 8,8 --dpi 300 \
    >/dev/null) 2>"$dir/err" || rc=$?
  [ "$rc" -eq 2 ] && grep -qF "Cannot write the job's file in the temporary folder \"$dir/fulltmp\". File too large" "$dir/err" &&
    [ -z "$(ls -A "$dir/fulltmp")" ] || fail "full temporary folder: exit $rc, $(cat "$dir/err")"

  # The page is private while it is written: the temporary file beside a
  # 0600 target is 0600 (not the umask's 0644), and a new file gets the
  # umask's mode only when whole.
  echo secret >"$dir/keep/private.pdf"
  chmod 600 "$dir/keep/private.pdf"
  set -m
  "$print" "$dir/big.bmp" --pdf "$dir/keep/private.pdf" --paper 20,20 --dpi 1200 2>/dev/null &
  pid=$!
  wait_partial "$dir/keep"
  mode=$(stat -c %a "$(find "$dir/keep" -name '.quennet-pdf-*' | head -n 1)")
  kill -TERM "$pid"
  wait "$pid" || true
  set +m
  [ "$mode" = 600 ] || fail "the temporary file beside a 0600 target has mode $mode"
  rm "$dir/keep/private.pdf"
  (umask 027 && "$print" "$dir/case0.bmp" --pdf "$dir/keep/new.pdf" >/dev/null)
  [ "$(stat -c %a "$dir/keep/new.pdf")" = 640 ] || fail "a new file has mode $(stat -c %a "$dir/keep/new.pdf")"
  rm "$dir/keep/new.pdf"

  # Stopped mid-job: the job ends cleanly, by the signal, leaving the old
  # file and nothing else. Job control, so that a background job keeps
  # SIGINT.
  set -m
  for sig in TERM HUP INT; do
    "$print" "$dir/big.bmp" --pdf "$dir/keep/keep.pdf" --paper 20,20 --dpi 1200 2>/dev/null &
    pid=$!
    wait_partial "$dir/keep"
    kill -"$sig" "$pid"
    rc=0
    wait "$pid" || rc=$?
    [ "$rc" -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: exit $rc"
    [ "$(cat "$dir/keep/keep.pdf")" = precious ] && [ "$(ls -A "$dir/keep")" = keep.pdf ] ||
      fail "SIG$sig: the folder holds $(ls -A "$dir/keep")"
  done
  # Writing to a pipe whose reader holds it open and never reads: a stop
  # signal ends the job at once all the same, leaving nothing.
  mkdir "$dir/pipetmp"
  mkfifo "$dir/stuck"
  # A reader that takes the pipe and never reads; it marks when the pipe is
  # full, so that the job is surely waiting to write.
  hold_pipe() {
    rm -f "$dir/stuck.full"
    python3 -c 'import fcntl, os, struct, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDONLY)
while True:
    if struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0] >= 65536:
        open(sys.argv[2], "w").close()
    time.sleep(0.05)' "$dir/stuck" "$dir/stuck.full" &
    reader=$!
    cleanup_steps+=("kill $reader 2>/dev/null")
  }
  set -m
  for sig in TERM HUP INT; do
    hold_pipe
    TMPDIR="$dir/pipetmp" "$print" "$dir/big.bmp" --pdf - --paper 8,8 --dpi 300 >"$dir/stuck" 2>/dev/null &
    pid=$!
    for _ in $(seq 400); do [ -e "$dir/stuck.full" ] && break; sleep 0.05; done
    [ -e "$dir/stuck.full" ] || fail "the pipe never filled"
    kill -"$sig" "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid"
      fail "SIG$sig while the pipe is full: still running 5 s later"
    fi
    rc=0
    wait "$pid" || rc=$?
    [ "$rc" -eq $((128 + $(kill -l "$sig"))) ] && [ -z "$(ls -A "$dir/pipetmp")" ] ||
      fail "SIG$sig while the pipe is full: exit $rc, left $(ls -A "$dir/pipetmp")"
    kill "$reader"
    wait "$reader" 2>/dev/null || true
  done
  set +m

  # Killed outright, a job leaves its partial file; the next start removes
  # it once it is past the grace period.
  mkdir "$dir/home9"
  HOME="$dir/home9" "$print" "$dir/big.bmp" --paper 20,20 --dpi 1200 &
  pid=$!
  wait_partial "$dir/home9"
  kill -KILL "$pid"
  wait "$pid" || true
  set +m
  left=$(find "$dir/home9" -name '.quennet-pdf-*')
  [ -n "$left" ] && [ -z "$(find "$dir/home9" -name '*.pdf')" ] || fail "kill -9: no partial file, or a PDF"
  # (--list fails here, with no scheduler; it starts all the same.)
  HOME="$dir/home9" "$print" --list >/dev/null 2>&1 || true
  [ -e "$left" ] || fail "a young partial file was swept"
  touch -d '2 minutes ago' "$left"
  HOME="$dir/home9" "$print" --list >/dev/null 2>&1 || true
  [ ! -e "$left" ] || fail "the abandoned partial file was not swept"
  # The same beside a file given with --pdf: a later job into that folder
  # removes it.
  mkdir "$dir/given9"
  set -m
  "$print" "$dir/big.bmp" --pdf "$dir/given9/x.pdf" --paper 20,20 --dpi 1200 &
  pid=$!
  wait_partial "$dir/given9"
  kill -KILL "$pid"
  wait "$pid" || true
  set +m
  left=$(find "$dir/given9" -name '.quennet-pdf-*')
  touch -d '2 minutes ago' "$left"
  "$print" "$dir/case0.bmp" --pdf "$dir/given9/y.pdf" >/dev/null
  [ ! -e "$left" ] && [ "$(ls -A "$dir/given9")" = y.pdf ] ||
    fail "a later job into the folder left $(ls -A "$dir/given9")"

  # Three jobs at the same instant, ten rounds: thirty distinct whole files.
  mkdir "$dir/race"
  for _ in $(seq 10); do
    for _ in 1 2 3; do HOME="$dir/race" "$print" "$dir/case0.bmp" >>"$dir/race.out" & done
    wait
  done
  [ "$(sort -u "$dir/race.out" | wc -l)" -eq 30 ] && [ "$(ls -A "$dir/race" | wc -l)" -eq 30 ] ||
    fail "racing jobs: $(sort -u "$dir/race.out" | wc -l) names, $(ls -A "$dir/race" | wc -l) files"
  while IFS= read -r f; do pdfinfo "$f" >/dev/null || fail "racing jobs: $f is not whole"; done <"$dir/race.out"

  # A scheduler that takes connections and never answers: every wait on it
  # is bounded and ends with a message naming it.
  python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(16)
while True: time.sleep(60)' "$dir/silent.sock" &
  silent=$!
  cleanup_steps+=("kill $silent")
  for _ in $(seq 100); do [ -S "$dir/silent.sock" ] && break; sleep 0.05; done
  for args in "--list" "$dir/case0.bmp" "$dir/case0.bmp --printer X"; do
    rc=0
    # shellcheck disable=SC2086
    CUPS_SERVER="$dir/silent.sock" timeout 60 "$print" $args >/dev/null 2>"$dir/err" || rc=$?
    [ "$rc" -eq 2 ] && grep -qF "The CUPS scheduler at $dir/silent.sock does not answer" "$dir/err" ||
      fail "silent scheduler, bmpprint $args: exit $rc, $(cat "$dir/err")"
  done
  # A PDF file needs no scheduler: it is written at once.
  start=$(date +%s%N)
  CUPS_SERVER="$dir/silent.sock" timeout 60 "$print" "$dir/case0.bmp" --pdf "$dir/nosched.pdf" >/dev/null
  ms=$((($(date +%s%N) - start) / 1000000))
  [ "$ms" -lt 2500 ] && pdfinfo "$dir/nosched.pdf" >/dev/null ||
    fail "silent scheduler, --pdf: $ms ms, $(ls "$dir/nosched.pdf" 2>&1)"

  # A scheduler that answers the first question and then holds every
  # connection: every wait on it is bounded too, and a stop signal ends the
  # wait at once.
  python3 -c 'import socket, struct, sys, threading, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(64)
held = []
def answer(c):
    data = b""
    while b"\r\n\r\n" not in data: data += c.recv(1)
    if b"100-continue" in data.lower(): c.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
    head = b""
    while len(head) < 8: head += c.recv(8 - len(head))
    attr = lambda tag, n, v: bytes([tag]) + struct.pack(">H", len(n)) + n + struct.pack(">H", len(v)) + v
    body = (b"\x02\x00\x04\x06" + head[4:8] + b"\x01" + attr(0x47, b"attributes-charset", b"utf-8")
            + attr(0x48, b"attributes-natural-language", b"en-us") + b"\x03")
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
while True:
    c, _ = s.accept(); held.append(c)
    if len(held) == 1: answer(c)' "$dir/holding.sock" &
  holding=$!
  cleanup_steps+=("kill $holding")
  for _ in $(seq 100); do [ -S "$dir/holding.sock" ] && break; sleep 0.05; done
  # One bound (5 s) for all of a question, also when the user names a
  # default queue (lpoptions), which the library asks about too.
  mkdir -p "$dir/named/.cups"
  echo "Default Photo" >"$dir/named/.cups/lpoptions"
  for home in "$HOME" "$dir/named"; do
    for args in "--list" "$dir/case0.bmp" "$dir/case0.bmp --printer X"; do
      rc=0
      start=$(date +%s%N)
      # shellcheck disable=SC2086
      HOME=$home CUPS_SERVER="$dir/holding.sock" timeout 60 "$print" $args >/dev/null 2>"$dir/err" || rc=$?
      ms=$((($(date +%s%N) - start) / 1000000))
      [ "$rc" -eq 2 ] && [ "$ms" -lt 6500 ] &&
        grep -qF "The CUPS scheduler at $dir/holding.sock does not answer" "$dir/err" ||
        fail "holding scheduler, bmpprint $args (HOME $home): exit $rc after $ms ms, $(cat "$dir/err")"
    done
  done
  # A stop signal ends the wait at once, wherever it lands.
  set -m
  for args in "--list" "$dir/case0.bmp --printer X"; do
    for home in "$HOME" "$dir/named"; do
      # shellcheck disable=SC2086
      HOME=$home CUPS_SERVER="$dir/holding.sock" "$print" $args >/dev/null 2>&1 &
      pid=$!
      sleep 1.5  # past the first question, into the wait
      kill -TERM "$pid"
      for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
      kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "holding scheduler, $args: SIGTERM not acted on within 1 s"; }
      rc=0
      wait "$pid" || rc=$?
      [ "$rc" -eq 143 ] || fail "holding scheduler, $args, SIGTERM: exit $rc"
    done
  done
  set +m
  echo "print_pdf: ${#cases[@]} pages equal, names, paper and failures as expected"
  exit 0
fi

[ "$mode" = cups ] || fail "mode must be cups or file"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || skip "needs root or sudo without a password to run a print scheduler"
  sudo="sudo -n"
fi
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
for need in "$cupsd" /usr/sbin/lpadmin /usr/lib/cups/backend/cups-pdf "$ppd"; do
  [ -e "$need" ] || skip "$need is missing (packages cups, cups-client, printer-driver-cups-pdf)"
done
export PATH="$PATH:/usr/sbin"

# The scheduler: ours only when none is running, and then stopped again.
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  $sudo "$cupsd" -f &
  cupsd_pid=$!
  cleanup_steps+=("$sudo kill $cupsd_pid; wait $cupsd_pid")
  for _ in $(seq 80); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.25
  done
  lpstat -r 2>/dev/null | grep -q "is running" || fail "the scheduler did not start"
fi

# A cups-pdf queue of our own, the default while the test runs. Its own
# configuration keeps pictures as they are: no JPEG, no downsampling.
queue="ie_e2e_$$"
spool="/var/spool/cups-pdf/$queue"
conf="/etc/cups/cups-pdf-$queue.conf"
old_default=$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
$sudo mkdir -p "$spool"
$sudo chmod 1777 "$spool"
cleanup_steps+=("$sudo rm -rf '$spool'")
$sudo tee "$conf" >/dev/null <<EOF
Out $spool
AnonDirName $spool
Grp lpadmin
GSCall %s -q -dCompatibilityLevel=%s -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="%s" -dAutoRotatePages=/None -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode -dAutoFilterGrayImages=false -dGrayImageFilter=/FlateEncode -dDownsampleColorImages=false -dDownsampleGrayImages=false -dDownsampleMonoImages=false -c -f %s
EOF
cleanup_steps+=("$sudo rm -f '$conf'")
$sudo lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" 2>/dev/null
# The scheduler leaves a cache file of each queue it ever had.
cleanup_steps+=("$sudo rm -f '/var/cache/cups/$queue.strings'")
cleanup_steps+=("$sudo lpadmin -x '$queue'")
[ -n "$old_default" ] && cleanup_steps+=("$sudo lpadmin -d '$old_default'")
$sudo lpadmin -d "$queue"
"$print" --list >"$dir/list"
[ "$(head -n 1 "$dir/list")" = "$queue" ] || fail "--list does not show $queue first: $(cat "$dir/list")"

# Waits (bounded) until the queue is idle and its PDF is there.
wait_pdf() {
  local pdf=""
  for _ in $(seq 240); do
    if [ -z "$(lpstat -o "$queue" 2>/dev/null)" ]; then
      pdf=$($sudo find "$spool" -name '*.pdf' | head -n 1)
      [ -n "$pdf" ] && break
    fi
    sleep 0.25
  done
  [ -n "$pdf" ] || fail "no PDF from $queue within 60 seconds"
  $sudo cat "$pdf" >"$dir/job.pdf"
  $sudo rm -f "$pdf"
}

# The format a job came to the scheduler in, from what bmpprint said of it
# ("request id is QUEUE-N (1 file(s))").
job_format() {
  local id
  id=$(sed -n 's/^request id is .*-\([0-9][0-9]*\) .*/\1/p' <<<"$1")
  ipptool -tv "ipp://localhost/jobs/$id" get-job-attributes.test 2>/dev/null |
    sed -n 's/^ *document-format-supplied (mimeMediaType) = //p'
}
for n in "${!cases[@]}"; do
  prepare "$n"
  target=(--printer "$queue")
  [ "$n" -eq 0 ] && target=()  # the first goes to the default queue
  # shellcheck disable=SC2086
  out=$("$print" "$bmp" "${target[@]}" $settings) || fail "case $n: the job was refused"
  # The PostScript printer gets PostScript made here; a turned sheet goes
  # as PDF, which the scheduler turns.
  want_fmt=application/postscript
  grep -q -- "--paper 3,2" <<<"$settings" && want_fmt=application/pdf
  fmt=$(job_format "$out")
  [ "$fmt" = "$want_fmt" ] || fail "case $n went to the PostScript printer as '$fmt', not '$want_fmt'"
  wait_pdf
  check_pdf "$n" "$dir/job.pdf"
done

# The queue's own paper (A4 for cups-pdf) at 600 dpi: the picture reaches
# the file at device resolution. No display is needed for it, nor gone to.
env -u QT_QPA_PLATFORM DISPLAY=nowhere.invalid:0 WAYLAND_DISPLAY=nowhere timeout 60 "$print" "$dir/case0.bmp" --printer "$queue"
wait_pdf
pdfinfo "$dir/job.pdf" | grep -q "Page size: *595.* x 842" || fail "default job: the page is not A4"
pdfimages -list "$dir/job.pdf" | awk 'NR > 2 && ($13 != 600 || $14 != 600) { bad = 1 } NR > 2 { n++ }
  END { exit bad || n == 0 }' || fail "default job: the picture is not at 600 dpi: $(pdfimages -list "$dir/job.pdf")"

# A queue that refuses jobs: the error names it and gives the reason.
$sudo cupsreject "$queue"
expect_failure 2 "\"$queue\"" "$dir/case0.bmp" --printer "$queue"
grep -qi "not accepting" "$dir/err" || fail "refused job: no reason given: $(cat "$dir/err")"
$sudo cupsaccept "$queue"

# Stopped mid-job, a job for a queue leaves no spool file behind.
export TMPDIR="$dir/tmp"
mkdir -m 700 "$TMPDIR"
"$make" "$dir/big.bmp" 3000 2000 24 300
set -m
"$print" "$dir/big.bmp" --printer "$queue" --paper 20,20 --dpi 1200 2>/dev/null &
pid=$!
wait_partial "$TMPDIR"
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
set +m
[ "$rc" -eq 143 ] && [ -z "$(ls -A "$TMPDIR")" ] || fail "SIGTERM on a queue's job: exit $rc, left $(ls -A "$TMPDIR")"
[ -z "$(lpstat -o "$queue" 2>/dev/null)" ] || fail "SIGTERM on a queue's job: a job reached the queue"

# A driverless printer, as most printers sold today are: IPP Everywhere,
# simulated by ippeveprinter (Letter, quarter-inch margins, PWG raster),
# which wants a system bus and the DNS-SD daemon.
[ -n "$pwgpage" ] || fail "no PWG page reader given"
for need in ippeveprinter ipptool avahi-daemon dbus-daemon dbus-send; do
  command -v "$need" >/dev/null || fail "$need is missing (packages cups-ipp-utils, avahi-daemon, dbus)"
done
# A machine image can keep the socket of a bus that no longer runs.
if ! dbus-send --system --dest=org.freedesktop.DBus --type=method_call / \
    org.freedesktop.DBus.GetId 2>/dev/null; then
  $sudo mkdir -p /run/dbus
  $sudo rm -f /run/dbus/system_bus_socket /run/dbus/pid
  bus_pid=$($sudo dbus-daemon --system --fork --print-pid)
  cleanup_steps+=("$sudo kill $bus_pid; $sudo rm -f /run/dbus/system_bus_socket /run/dbus/pid")
fi
# Asked on the bus, not by its pid file, which can name another process.
if ! dbus-send --system --dest=org.freedesktop.Avahi --type=method_call --print-reply / \
    org.freedesktop.Avahi.Server.GetVersionString >/dev/null 2>&1; then
  $sudo rm -f /run/avahi-daemon/pid
  $sudo avahi-daemon -D
  cleanup_steps+=("$sudo avahi-daemon -k")
fi
# Starts a simulated printer QUEUE on PORT keeping its raster pages in
# $dir/SPOOL (further arguments go to ippeveprinter), and adds it as a
# driverless queue of the same name.
start_printer() {
  local q=$1 p=$2 spool=$3 uri="ipp://localhost:$2/ipp/print"
  shift 3
  mkdir "$dir/$spool"
  ippeveprinter "$@" -p "$p" -f image/pwg-raster -k -d "$dir/$spool" "$q" >"$dir/$spool.log" 2>&1 &
  cleanup_steps+=("kill $!")
  for _ in $(seq 100); do
    ipptool -q "$uri" get-printer-attributes.test 2>/dev/null && break
    sleep 0.1
  done
  ipptool -q "$uri" get-printer-attributes.test || fail "ippeveprinter did not start: $(cat "$dir/$spool.log")"
  $sudo lpadmin -p "$q" -E -v "$uri" -m everywhere
  cleanup_steps+=("$sudo rm -f '/var/cache/cups/$q.strings'")
  cleanup_steps+=("$sudo lpadmin -x '$q'")
}
port=$((20000 + $$ % 20000))
ippq="ie_ipp_$$"
start_printer "$ippq" "$port" ipp

# A 4 x 2 inch picture at its natural size, centred inside one-inch margins
# of the printable area, which starts a quarter inch in: at 2.25, 4.5
# inches on Letter, 1350,2700-3750,3900 at 600 dpi.
"$make" "$dir/pic.bmp" 400 200 24 100
want="paper 612x792 dpi 600x600 ink 1350,2700-3750,3900"
for paper in "" "--paper 8.5,11"; do
  rm -f "$dir/ipp/"*.pwg
  # shellcheck disable=SC2086
  out=$("$print" "$dir/pic.bmp" --printer "$ippq" --size 0 $paper) || fail "driverless job refused"
  # Its printer's own raster, made by us: nothing for the scheduler to render.
  fmt=$(job_format "$out")
  [ "$fmt" = image/pwg-raster ] || fail "the driverless job went as '$fmt', not as the printer's raster"
  got=""
  for _ in $(seq 240); do
    pwg=$(find "$dir/ipp" -name '*.pwg' | head -n 1)
    if [ -n "$pwg" ] && [ -z "$(lpstat -o "$ippq" 2>/dev/null)" ]; then
      got=$("$pwgpage" "$pwg") && break
    fi
    sleep 0.25
  done
  [ -n "$got" ] || fail "no raster page from $ippq within 60 seconds"
  # Exactly: the raster is the layout's own, on the sheet where the queue's
  # printable area puts it.
  [ "$got" = "$want" ] ||
    fail "driverless printer${paper:+ with $paper}: got '$got', want '$want'"
done
if [ -n "$testgui" ]; then
  IE_TEST_QUEUE="$ippq" QT_QPA_PLATFORM=offscreen "$testgui" --gtest_filter='QueuePaper.*' >"$dir/gui.log" 2>&1 ||
    fail "the printer's paper on $ippq: $(cat "$dir/gui.log")"
  grep -q "SKIPPED" "$dir/gui.log" && fail "the paper test on $ippq was skipped: $(cat "$dir/gui.log")"
fi
# A colour photo printer that prints on both sides, with borderless photo
# paper (4x6.Borderless): every choice must reach its raster.
cq="ie_colour_$$"
start_printer "$cq" $((port + 1)) cipp -2 -s 10,5
# Reads the raster of the next job the colour printer finishes into page
# (its first page's paper and ink) and job (pages, two-sided, colour).
colour_job() {
  local pwg=""
  for _ in $(seq 240); do
    pwg=$(find "$dir/cipp" -name '*.pwg' | head -n 1)
    [ -n "$pwg" ] && [ -z "$(lpstat -o "$cq" 2>/dev/null)" ] && break
    pwg=""
    sleep 0.25
  done
  [ -n "$pwg" ] || fail "no raster page from $cq within 60 seconds"
  page=$("$pwgpage" "$pwg") && job=$("$pwgpage" --job "$pwg") || fail "$cq: an unreadable raster"
  rm -f "$dir/cipp/"*.pwg
}
# Two-sided and grey asked for by name, as lp -o asks; the job id as lp says it.
out=$("$print" "$dir/pic.bmp" "$dir/pic.bmp" --printer "$cq" --size 0 -o sides=two-sided-long-edge \
  -o print-color-mode=monochrome) || fail "two-sided grey job refused"
[[ "$out" =~ ^request\ id\ is\ $cq-[0-9]+\ \(1\ file\(s\)\)$ ]] || fail "no request id: '$out'"
# The printer wants the back of a sheet turned: the scheduler does that.
[ "$(job_format "$out")" = application/pdf ] || fail "the two-sided job for a turned back side did not go as PDF"
colour_job
[ "$job" = "pages 2 duplex 1 tumble 0 colour sgray" ] || fail "-o sides and print-color-mode: got '$job'"
# Borderless: a black picture fitted with no margins covers the whole sheet.
"$make" "$dir/black.bmp" 40 60 1 10  # random bits: dark pixels reach every edge
"$print" "$dir/black.bmp" --printer "$cq" --paper 4,6 --borderless --size 1 --margins 0,0,0,0 >/dev/null ||
  fail "borderless job refused"
colour_job
[ "$page" = "paper 288x432 dpi 600x600 ink 0,0-2400,3600" ] || fail "--borderless: got '$page'"
expect_failure 2 "no borderless" "$dir/pic.bmp" --printer "$cq" --paper 8.5,11 --borderless
# The user's own defaults for the queue (lpoptions) hold when nothing else
# is chosen: two copies of A5; chosen ones win.
mkdir -p "$dir/home" "$dir/home2"
HOME="$dir/home" lpoptions -p "$cq" -o copies=2 -o media=iso_a5_148x210mm >/dev/null || fail "lpoptions failed"
[ -s "$dir/home/.cups/lpoptions" ] || fail "lpoptions wrote no defaults in $dir/home"
# Copies go as PDF, whose copies the scheduler makes.
out=$(HOME="$dir/home" "$print" "$dir/pic.bmp" --printer "$cq" --size 0) || fail "lpoptions job refused"
[ "$(job_format "$out")" = application/pdf ] || fail "two copies did not go as PDF"
colour_job
[ "${page% ink *}" = "paper 420x595 dpi 600x600" ] || fail "lpoptions' paper: got '$page'"
[ "${job%% duplex*}" = "pages 2" ] || fail "lpoptions' copies: got '$job'"
HOME="$dir/home" "$print" "$dir/pic.bmp" --printer "$cq" --size 0 --copies 1 --paper 8.5,11 >/dev/null ||
  fail "job with chosen copies refused"
colour_job
[ "${job%% duplex*}" = "pages 1" ] || fail "--copies 1 over lpoptions: got '$job'"
if [ -n "$testgui" ]; then
  # Printer Setup's choices (two-sided, grey) on the same printer, from the
  # GUI test, which prints two pages.
  HOME="$dir/home2" IE_TEST_COLOUR_QUEUE="$cq" QT_QPA_PLATFORM=offscreen "$testgui" \
    --gtest_filter='QueueChoices.*' >"$dir/gui2.log" 2>&1 || fail "Printer Setup on $cq: $(cat "$dir/gui2.log")"
  grep -q "SKIPPED" "$dir/gui2.log" && fail "the setup test on $cq was skipped: $(cat "$dir/gui2.log")"
  colour_job
  [ "$job" = "pages 2 duplex 1 tumble 0 colour sgray" ] || fail "Printer Setup's choices: got '$job'"
  [ "$page" = "paper 288x432 dpi 600x600 ink 600,600-1800,1800" ] || fail "Printer Setup's borderless paper: got '$page'"
fi

# A stopped queue takes the job and keeps it: bmpprint and the dialog say so,
# and why.
$sudo cupsdisable -r "paper jam" "$cq"
"$print" "$dir/pic.bmp" --printer "$cq" >"$dir/out" 2>"$dir/err" || fail "a stopped queue refused the job: $(cat "$dir/err")"
grep -qF "the queue \"$cq\" is stopped (paper jam): the job waits there" "$dir/err" ||
  fail "a stopped queue went unmentioned: $(cat "$dir/err")"
if [ -n "$testgui" ]; then
  # The user's own copies for the queue show on the line, as they print.
  mkdir -p "$dir/home3/.cups"
  echo "Dest $cq copies=3" >"$dir/home3/.cups/lpoptions"
  HOME="$dir/home3" IE_TEST_STOPPED_QUEUE="$cq" IE_TEST_USER_COPIES=3 QT_QPA_PLATFORM=offscreen "$testgui" \
    --gtest_filter='PrintDialog.TheQueueLineShowsAStoppedQueueAndWhy' >"$dir/gui3.log" 2>&1 ||
    fail "the dialog's queue line: $(cat "$dir/gui3.log")"
  grep -q "SKIPPED" "$dir/gui3.log" && fail "the queue line test was skipped: $(cat "$dir/gui3.log")"
fi
$sudo cancel -a "$cq"
$sudo cupsenable "$cq"

# The default queue is the one "lpstat -d" names, with driverless printers
# advertised beside it: options the user keeps for it (an lpoptions "Dest"
# line without "Default") keep it the default and reach its jobs; a
# "Default" line names another, and LPDEST another still.
mkdir -p "$dir/home4/.cups"
echo "Dest $queue copies=2" >"$dir/home4/.cups/lpoptions"
first_queue() { HOME="$dir/home4" "$print" --list | head -n 1; }
lpstat_default() { HOME="$dir/home4" lpstat -d | sed -n 's/^system default destination: //p'; }
[ "$(lpstat_default)" = "$queue" ] && [ "$(first_queue)" = "$queue" ] ||
  fail "with a Dest line, lpstat -d says '$(lpstat_default)', --list starts with '$(first_queue)'"
out=$(HOME="$dir/home4" "$print" "$dir/case0.bmp") || fail "the default job with a Dest line was refused"
[[ "$out" == "request id is $queue-"* ]] || fail "with a Dest line, the default job went elsewhere: $out"
id=${out#request id is "$queue"-}
ipptool -tv "ipp://localhost/jobs/${id%% *}" get-job-attributes.test 2>/dev/null | grep -q "copies (integer) = 2" ||
  fail "the user's copies for the default queue did not reach its job"
wait_pdf
echo "Default $cq" >>"$dir/home4/.cups/lpoptions"
[ "$(lpstat_default)" = "$cq" ] && [ "$(first_queue)" = "$cq" ] ||
  fail "with a Default line, lpstat -d says '$(lpstat_default)', --list starts with '$(first_queue)'"
[ "$(LPDEST=$ippq lpstat_default)" = "$ippq" ] && [ "$(LPDEST=$ippq first_queue)" = "$ippq" ] ||
  fail "with LPDEST, lpstat -d says '$(LPDEST=$ippq lpstat_default)', --list starts with '$(LPDEST=$ippq first_queue)'"

echo "print_cups: ${#cases[@]} pages through $queue equal the layout; a refused job is an error;" \
  "the driverless printer's page is Letter with the picture in place, sent as its raster; two-sided, grey, borderless," \
  "lpoptions and Printer Setup's choices reach the colour printer's raster; a stopped queue is told;" \
  "the default queue is lpstat's"
