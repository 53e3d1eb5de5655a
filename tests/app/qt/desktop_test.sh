#!/usr/bin/env bash
# The program under real window systems: X11 (a virtual X server) and
# Wayland (a headless Weston). Under each, with Qt's platform plugin for it,
# the GUI tests of the program given files and of the main window's
# double-click, on one file and on several chosen ones, open the dialog and
# print (any message Qt logs fails the first),
# and the program itself starts on a picture, opens its dialog and stays
# quiet on standard error; under X it is also driven by keys to print.
#
#   desktop_test.sh QUENNET_BITMAPS TEST_GUI
set -euo pipefail
program=$1 tests=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb weston xdotool pdfinfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (bash scripts/deps.sh)"
done

dir=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -m 700 "$dir/run" "$dir/home"
# No print scheduler: the job goes to a PDF file in $HOME.
export CUPS_SERVER="$dir/no-cups.sock" HOME="$dir/home" LC_ALL=C
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
# A PNG first, as a file manager's "Open with" gives it, then a BMP
# (24-bit, 2 x 1 pixels: blue, red).
cp "$(dirname "$0")/../../io/pictures/rgb8.png" "$dir/a.png"
printf 'BM\x3e\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x08\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\xff\0\0\0\0\xff\0\0' >"$dir/b.bmp"

# Waits up to 20 seconds for a condition.
wait_for() {
  local _
  for _ in $(seq 100); do eval "$1" && return 0; sleep 0.2; done
  return 1
}

# Runs the GUI tests and the program under platform $1 (the server is up).
check_platform() {
  local platform=$1 rc=0
  QT_QPA_PLATFORM=$platform XDG_RUNTIME_DIR="$dir/run" "$tests" \
    --gtest_filter='PrintFilesCommandTest.*:MainWindow.DoubleClickOpensTheDialogAndOkPrints:PrintDialog.ItGrows*:PrintDialog.NumberFields*:PrintDialog.TheQueuesAreAsked*:MainWindow.SeveralChosenFilesPrintAsOneJobInListOrder:MainWindow.TheListShows*:MainWindow.TheUnitFollows*:MainWindow.ThePartsGrow*:MainWindow.SizeFolderAndList*' \
    >"$dir/log" 2>&1 || { cat "$dir/log"; fail "$platform: the GUI tests failed"; }
  # Those that type into the dialog's fields: under X only, as Qt 6.4's
  # Wayland client crashes on a key sent to a line edit where the
  # compositor has no keyboard (a headless one), which no user meets.
  if [ "$platform" = xcb ]; then
    QT_QPA_PLATFORM=$platform XDG_RUNTIME_DIR="$dir/run" "$tests" \
      --gtest_filter='PrintDialog.KeepingThePicturesShape:PrintDialog.ThePrintedSize*:PrintDialog.SelectableUnit*' \
      >"$dir/log" 2>&1 || { cat "$dir/log"; fail "$platform: the GUI tests that type failed"; }
  fi
  # The dialog's fields at twice the scale, as on a high-density screen.
  QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=$platform XDG_RUNTIME_DIR="$dir/run" "$tests" \
    --gtest_filter='PrintDialog.NumberFields*' >"$dir/log" 2>&1 ||
    { cat "$dir/log"; fail "$platform: the GUI tests failed at twice the scale"; }
  # The program itself, without a runtime folder of the session: it must
  # find its own without a warning. It opens the dialog at once.
  QT_QPA_PLATFORM=$platform TMPDIR="$dir" "$program" "$dir/a.png" "$dir/b.bmp" \
    >"$dir/out" 2>"$dir/err" &
  local pid=$!
  pids+=("$pid")
  if [ "$platform" = xcb ]; then
    # The dialog is the program's only window; Enter is OK, and Enter again
    # closes the box that says where the PDF file went.
    wait_for "xdotool search --onlyvisible --classname quennet-bitmaps >'$dir/windows' 2>/dev/null" ||
      fail "xcb: no dialog appeared: $(cat "$dir/err")"
    sleep 1
    xdotool windowfocus --sync "$(head -n 1 "$dir/windows")" key Return
    # The job, and so its file, is named after the pictures.
    wait_for "[ -s '$HOME/a and 1 more.pdf' ]" || fail "xcb: OK wrote no PDF file"
    sleep 1
    xdotool key Return
    wait_for "! kill -0 $pid 2>/dev/null" || fail "xcb: the program did not end"
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || fail "xcb: exit status $rc after printing, want 0"
    pdfinfo "$HOME/a and 1 more.pdf" | grep -q '^Pages: *2$' || fail "xcb: the PDF has not 2 pages"
    rm -f "$HOME/a and 1 more.pdf"
  else
    # Nothing can press a key under a headless Weston: the program must
    # still be running, quietly, once its dialog had time to show.
    sleep 4
    kill -0 "$pid" 2>/dev/null || fail "$platform: the program ended: $(cat "$dir/err")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  fi
  [ ! -s "$dir/err" ] || fail "$platform: the program wrote on standard error: $(cat "$dir/err")"
  # Started with no file: the main window, with its fade-in, as quiet.
  QT_QPA_PLATFORM=$platform TMPDIR="$dir" "$program" >"$dir/out" 2>"$dir/err" &
  pid=$!
  pids+=("$pid")
  sleep 4
  kill -0 "$pid" 2>/dev/null || fail "$platform: the main window ended: $(cat "$dir/err")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  [ ! -s "$dir/err" ] || fail "$platform: the main window wrote on standard error: $(cat "$dir/err")"
}

# X11: a virtual X server on a free display, without a window manager. It
# must not reset when its last client leaves (the default): a client that
# connects meanwhile is refused ("could not connect to display").
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$dir/display" 2>"$dir/xvfb.log" &
pids+=($!)
# The display's number, then a server that takes a connection on it
# before anything is run there.
wait_for "grep -qx '[0-9][0-9]*' '$dir/display'" || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
export DISPLAY=":$(cat "$dir/display")"
wait_for "xdotool getdisplaygeometry >/dev/null 2>&1" || fail "Xvfb takes no connection on $DISPLAY: $(cat "$dir/xvfb.log")"
check_platform xcb
unset DISPLAY

# Wayland: a headless Weston with a socket of its own. The program finds it
# by its full path, so it needs no runtime folder of the session.
XDG_RUNTIME_DIR="$dir/run" weston --backend=headless-backend.so --socket=wl-test \
  --idle-time=0 >"$dir/weston.log" 2>&1 &
pids+=($!)
wait_for "[ -S '$dir/run/wl-test' ]" || fail "weston did not start: $(tail -n 5 "$dir/weston.log")"
WAYLAND_DISPLAY="$dir/run/wl-test" check_platform wayland
echo "desktop: 2 passed, 0 failed"
