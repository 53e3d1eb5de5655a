#!/usr/bin/env bash
# Sheets of several pictures through bmpprint: the PDF holds as many
# sheets as the layout needs, a picture repeated on a sheet is held once,
# an ID photo's cell measures its millimetres on Ghostscript's raster,
# and layouts that cannot be made, or values that are no lengths, are
# usage errors (status 2) that print nothing.
# Arguments: bmpprint.
set -euo pipefail
print=$1
# shellcheck source=print_env.sh
source "$(dirname "$0")/print_env.sh"
command -v pdfinfo >/dev/null || skip "pdfinfo (poppler-utils) is not installed"
jpeg="$pictures/detail_400x300.jpg"
five=("$jpeg" "$pictures/rgb8.png" "$pictures/rgb.jpg" "$jpeg" "$pictures/grey8.png")

pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }

# Sheets each layout needs: five pictures on a 2x2 grid are two sheets; as
# 4x6 photos on Letter (two a sheet, turned), three; with three copies of
# each on a 3x3 grid, two.
while IFS='|' read -r want args; do
  # shellcheck disable=SC2086
  "$print" "${five[@]}" --pdf "$dir/sheets.pdf" --paper 8.5,11 --dpi 100 $args >/dev/null ||
    fail "$args: exit $?"
  [ "$(pages "$dir/sheets.pdf")" = "$want" ] || fail "$args: $(pages "$dir/sheets.pdf") sheets, want $want"
done <<'CASES'
2|--grid 2x2
3|--photo-size 4x6 --margins 0.25,0.25,0.25,0.25 --fill crop
2|--grid 3X3 --repeat 3 --gap 3mm --cut-marks
5|--margins 1cm,1cm,1cm,1cm
CASES

# Six copies of one JPEG at its own size (cells of 400 x 300 device
# pixels) on a borderless 4x6 card: the JPEG's data, once.
"$print" "$jpeg" --pdf "$dir/six.pdf" --paper 10.16cm,15.24cm --margins 0,0,0,0 --dpi 200 \
  --photo-size 2,1.5 --gap 0 --repeat 6 --fill crop >/dev/null
[ "$(pages "$dir/six.pdf")" = 1 ] || fail "six copies: not one sheet"
jpeg_size=$(stat -c %s "$jpeg")
pdf_size=$(stat -c %s "$dir/six.pdf")
[ "$pdf_size" -lt $((jpeg_size * 11 / 10 + 4096)) ] ||
  fail "six copies of a $jpeg_size-byte JPEG make a PDF of $pdf_size bytes"

# Six ID photos of it on a borderless 4x6 card at 300 dpi.
"$print" "$jpeg" --pdf "$dir/id.pdf" --paper 10.16cm,15.24cm --margins 0,0,0,0 --dpi 300 \
  --photo-size id --repeat 6 --fill crop >/dev/null
[ "$(pages "$dir/id.pdf")" = 1 ] || fail "six ID photos: not one sheet"

# A cell measures its millimetres: at 300 dpi the first ID photo, turned,
# is 531 x 413 device pixels (45 x 35 mm), rasterised from the PDF.
gs -q -dSAFER -sDEVICE=ppmraw -r300 -o "$dir/id.ppm" "$dir/id.pdf"
python3 - "$dir/id.ppm" <<'PY' || fail "the ID photo's cell is not 45 x 35 mm"
import sys
data = open(sys.argv[1], "rb").read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace():
        at += 1
    if data[at:at + 1] == b"#":
        at = data.index(b"\n", at)
        continue
    end = at
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[at:end])
    at = end
w, h = int(fields[1]), int(fields[2])
px = data[at + 1:]
def white(x, y):
    i = 3 * (y * w + x)
    return px[i] == px[i + 1] == px[i + 2] == 255
# The top-left cell: the first row and column that are not paper.
y0 = next(y for y in range(h) if not all(white(x, y) for x in range(0, w, 1)))
x0 = next(x for x in range(w) if not white(x, y0))
x1 = next(x for x in range(x0, w) if white(x, y0))
y1 = next(y for y in range(y0, h) if white(x0, y))
if (x1 - x0, y1 - y0) != (531, 413):
    sys.exit("cell %d x %d at %d,%d" % (x1 - x0, y1 - y0, x0, y0))
PY

# Layouts that cannot be made, and values that are no lengths: status 2, a
# message naming the option, nothing written.
while IFS='|' read -r text args; do
  rc=0
  # shellcheck disable=SC2086
  "$print" "$jpeg" --pdf "$dir/none.pdf" $args >"$dir/out" 2>"$dir/err" || rc=$?
  [ "$rc" -eq 2 ] || fail "$args: exit $rc, want 2 ($(cat "$dir/err"))"
  grep -qF -- "$text" "$dir/err" || fail "$args: message lacks '$text': $(cat "$dir/err")"
  [ ! -e "$dir/none.pdf" ] || fail "$args: wrote a file"
done <<'CASES'
--photo-size 8x10: a photo of 8 x 10 inches is larger than the 4 x 6 inches inside the margins|--paper 4,6 --margins 0,0,0,0 --photo-size 8x10
larger than|--paper 4,6 --margins 1,1,1,1 --photo-size 3,5
--grid columns: expected a whole number from 1 to 100|--grid 0x2
--grid: COLUMNSxROWS expected, not "3"|--grid 3
--grid 3x1: a gap of 5 inches leaves no room for the cells|--paper 8.5,11 --grid 3x1 --gap 5
--gap: not a length|--grid 2x2 --gap 3furlongs
--photo-size: W,H or one of 2x3|--photo-size 4x7
--photo-size 0mm,45mm: a width and height above 0|--photo-size 0mm,45mm
--grid and --photo-size exclude each other|--grid 2x2 --photo-size id
--fill: fit or crop, not "stretch"|--grid 2x2 --fill stretch
--repeat: expected a whole number from 1 to 999|--grid 2x2 --repeat 0
need --grid or --photo-size|--repeat 6
--paper: not a length|--paper 4x6,4
--margins: not a finite number: nan,0,0,0|--margins nan,0,0,0
CASES
echo "print_sheets: passed"
