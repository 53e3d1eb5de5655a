#!/usr/bin/env bash
# Real prints end to end, checked pixel for pixel against the raster page.
#
#   print_e2e.sh cups|file BMPPRINT BMPPAGE BMPMAKE PPMCOMPARE
#
# cups: starts the CUPS scheduler when it is not running (and stops it
# afterwards), adds a cups-pdf queue as the default, prints known BMPs
# through bmpprint, waits for cups-pdf's PDF and compares it, rasterised by
# pdftoppm, with bmppage's page for the same paper, resolution and
# settings. Needs root or sudo without a password; skipped (77) otherwise.
# file: no scheduler answers, so bmpprint writes the PDF file of the
# fallback; the same comparison, the file names and the failures.
#
# pdftoppm blends neighbouring pixels of an image drawn 1:1, so pages are
# rasterised 4 times finer and compared block by block (ppmcompare --scale).
set -euo pipefail
mode=$1 print=$2 page=$3 make=$4 compare=$5
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v pdftoppm >/dev/null && command -v pdfinfo >/dev/null ||
  skip "pdftoppm and pdfinfo (poppler-utils) are not installed"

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

# Rasterises PDF $2 of case $1 and compares it with the expected page.
check_pdf() {
  local n=$1 pdf=$2
  pdftoppm -r $((4 * dpi)) -singlefile "$pdf" "$dir/got$n"
  "$compare" "$dir/want$n.ppm" "$dir/got$n.ppm" --scale 4 --edge 1 ||
    fail "case $n (${cases[$n]}): the printed page differs from the layout"
  rm -f "$dir/got$n.ppm"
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
  [ -z "$("$print" --list)" ] || fail "--list shows queues without a scheduler"
  for n in "${!cases[@]}"; do
    prepare "$n"
    # shellcheck disable=SC2086
    out=$("$print" "$bmp" $settings)
    want="$HOME/print.pdf"
    [ "$n" -gt 0 ] && want="$HOME/print ($((n + 1))).pdf"
    [ "$out" = "$want" ] || fail "case $n: written to '$out', want '$want'"
    check_pdf "$n" "$out"
  done
  mkdir "$HOME/Documents"
  out=$(LC_ALL=de_DE.UTF-8 "$print" "$dir/case0.bmp")
  [ "$out" = "$HOME/Documents/print.pdf" ] || fail "with a documents folder: written to '$out'"
  pdfinfo "$out" | grep -q "Page size: *595.* x 842" || fail "German locale: the page is not A4"
  out=$(LC_ALL=en_US.UTF-8 "$print" "$dir/case0.bmp")
  pdfinfo "$out" | grep -q "Page size: *612 x 792" || fail "US locale: the page is not Letter"
  # An explicit file, then the failures.
  "$print" "$dir/case1.bmp" --pdf "$dir/given.pdf" --paper 2,3 --dpi 150 --margins 0.3,0.2,0.1,0.4 \
    --size 3 --specified 1.3,0.9 --position 0 >/dev/null
  prepare 1
  check_pdf 1 "$dir/given.pdf"
  expect_failure 2 "Cannot create file \"$dir/none/x.pdf\"" "$dir/case0.bmp" --pdf "$dir/none/x.pdf"
  HOME="$dir/none" expect_failure 2 "$dir/none/print.pdf" "$dir/case0.bmp"
  expect_failure 3 "$dir/missing.bmp" "$dir/missing.bmp"
  echo "not a bitmap" >"$dir/text.bmp"
  expect_failure 3 "cannot load" "$dir/text.bmp"
  expect_failure 2 "no print queue named" "$dir/case0.bmp" --printer nosuchqueue
  expect_failure 2 "--position" "$dir/case0.bmp" --position 9
  [ -z "$(find "$dir/home" -name '*.pdf' -size 0)" ] || fail "an empty PDF was left behind"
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

for n in "${!cases[@]}"; do
  prepare "$n"
  target=(--printer "$queue")
  [ "$n" -eq 0 ] && target=()  # the first goes to the default queue
  # shellcheck disable=SC2086
  "$print" "$bmp" "${target[@]}" $settings
  wait_pdf
  check_pdf "$n" "$dir/job.pdf"
done

# The queue's own paper (A4 for cups-pdf) at 600 dpi: the picture reaches
# the file at device resolution.
"$print" "$dir/case0.bmp" --printer "$queue"
wait_pdf
pdfinfo "$dir/job.pdf" | grep -q "Page size: *595.* x 842" || fail "default job: the page is not A4"
pdfimages -list "$dir/job.pdf" | awk 'NR > 2 && ($13 != 600 || $14 != 600) { bad = 1 } NR > 2 { n++ }
  END { exit bad || n == 0 }' || fail "default job: the picture is not at 600 dpi: $(pdfimages -list "$dir/job.pdf")"

# A queue that refuses jobs: the error names it and gives the reason.
$sudo cupsreject "$queue"
expect_failure 2 "\"$queue\"" "$dir/case0.bmp" --printer "$queue"
grep -qi "not accepting" "$dir/err" || fail "refused job: no reason given: $(cat "$dir/err")"
$sudo cupsaccept "$queue"
echo "print_cups: ${#cases[@]} pages through $queue equal the layout; a refused job is an error"
