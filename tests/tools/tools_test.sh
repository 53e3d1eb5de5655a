#!/usr/bin/env bash
# The command-line tools end to end: a 2 x 1 bitmap (blue, red) decoded to
# PPM and JSON, printed stretched onto a 4 x 4 dot page, and the exit codes
# of the failures.
set -euo pipefail
decode=$1
page=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# 24-bit, bottom-up, 2835 pixels per metre (72 dpi); row = blue, red, 2 pad bytes.
printf 'BM\x3e\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x08\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\xff\0\0\0\0\xff\0\0' >"$dir/a.bmp"

"$decode" "$dir/a.bmp" --ppm "$dir/a.ppm" --json "$dir/a.json"
printf 'P6\n2 1\n255\n\0\0\xff\xff\0\0' >"$dir/want.ppm"
cmp -s "$dir/a.ppm" "$dir/want.ppm" || fail "decoded PPM differs"
for field in '"width": 2' '"height": 1' '"DpiX": 72' '"FileType": 5' '"Aborting": false' '"PixelFormat": "ie24RGB"'; do
  grep -qF "$field" "$dir/a.json" || fail "JSON lacks $field"
done

# Stretched to the whole 1 x 1 inch page at 4 dpi: each column twice, each row four times.
"$page" "$dir/a.bmp" --out "$dir/p.ppm" --paper 1,1 --dpi 4 --margins 0,0,0,0 --size 2
row='\0\0\xff\0\0\xff\xff\0\0\xff\0\0'
printf "P6\n4 4\n255\n$row$row$row$row" >"$dir/want_page.ppm"
cmp -s "$dir/p.ppm" "$dir/want_page.ppm" || fail "page PPM differs"

# The same two pixels as PNG, TIFF, WebP and GIF print the same page as the
# BMP, at their natural size (the GIF has no resolution: the default).
pictures=$(cd "$(dirname "$0")/../io/pictures" && pwd)
"$page" "$dir/a.bmp" --out "$dir/natural.ppm" --paper 1,1 --dpi 144 --margins 0,0,0,0 --size 0
for f in blue_red.png blue_red.tif blue_red.webp; do
  "$page" "$pictures/$f" --out "$dir/$f.ppm" --paper 1,1 --dpi 144 --margins 0,0,0,0 --size 0
  cmp -s "$dir/natural.ppm" "$dir/$f.ppm" || fail "$f prints another page than the BMP"
done
"$decode" "$pictures/blue_red.gif" --ppm "$dir/gif.ppm" --json "$dir/gif.json"
cmp -s "$dir/gif.ppm" "$dir/want.ppm" || fail "blue_red.gif: decoded PPM differs"
grep -qF '"DpiX": 300' "$dir/gif.json" || fail "blue_red.gif: not at the default resolution"

set +e
"$decode" "$dir/missing.bmp" 2>"$dir/err"; rc=$?
set -e
[ "$rc" -eq 2 ] || fail "missing file: exit $rc, want 2"
grep -qF "Cannot open file \"$dir/missing.bmp\"." "$dir/err" || fail "missing file: message"
echo "not a bitmap" >"$dir/t.bmp"
set +e
"$decode" "$dir/t.bmp" 2>/dev/null; rc=$?
"$page" "$dir/a.bmp" 2>/dev/null; rc2=$?
set -e
[ "$rc" -eq 3 ] || fail "text file: exit $rc, want 3"
# A damaged picture of another kind: exit 3, the file and the library's reason.
head -c 40 "$pictures/rgb8.png" >"$dir/cut.png"
set +e
"$decode" "$dir/cut.png" 2>"$dir/err"; rc=$?
set -e
[ "$rc" -eq 3 ] || fail "cut PNG: exit $rc, want 3"
grep -qF "cannot load $dir/cut.png: PNG: " "$dir/err" || fail "cut PNG: message $(cat "$dir/err")"
set +e
"$page" "$dir/cut.png" --out "$dir/cut.ppm" 2>"$dir/err"; rc=$?
set -e
[ "$rc" -eq 3 ] && grep -qF "cannot load $dir/cut.png: PNG: " "$dir/err" ||
  fail "bmppage, cut PNG: exit $rc, $(cat "$dir/err")"
[ "$rc2" -eq 2 ] || fail "bmppage without --out: exit $rc2, want 2"

# Pages and previews larger than a load may be are refused before any is drawn.
expect_refusal() {  # message, then bmppage's options
  local want=$1; shift
  set +e
  "$page" "$dir/a.bmp" --out "$dir/big.ppm" "$@" 2>"$dir/err"; local rc=$?
  set -e
  [ "$rc" -eq 2 ] || fail "$*: exit $rc, want 2"
  grep -qF -- "$want" "$dir/err" || fail "$*: message $(cat "$dir/err")"
  [ ! -e "$dir/big.ppm" ] || fail "$*: wrote a page"
}
expect_refusal "the page of 40000 x 40000 pixels (4.8 GB)" --paper 40,40 --dpi 1000
expect_refusal "the preview of 77268 x 99995 pixels (23.2 GB)" --preview 100000,100000
expect_refusal "--preview: whole numbers from 6 to 100000" --preview 5,100
# Numbers that are no sizes, in any tool's options.
expect_refusal "--margins: not a finite number: nan,1,1,1" --margins nan,1,1,1
expect_refusal "--paper: not a finite number: inf,11" --paper inf,11
# "--" ends the options: a file whose name starts with "--" is the input.
cp "$dir/a.bmp" "$dir/--a.bmp"
abs_decode=$(realpath "$decode")
(cd "$dir" && "$abs_decode" --ppm dashes.ppm -- --a.bmp) || fail "bmpdecode -- --a.bmp: exit $?"
cmp -s "$dir/dashes.ppm" "$dir/want.ppm" || fail "bmpdecode -- --a.bmp: decoded PPM differs"
echo "tools: 10 passed, 0 failed"
