#!/usr/bin/env bash
# A JPEG fitted to a page prints from the same pixels in every path:
# bmpprint's PDF, rasterised by Ghostscript at the device's resolution, is
# bmppage's page pixel for pixel, for a picture and page where a decode at
# half or a quarter of the size would still fill the picture's box.
# Arguments: bmpprint, bmppage, ppmcompare.
set -euo pipefail
print=$1
page=$2
compare=$3
# shellcheck source=print_env.sh
source "$(dirname "$0")/print_env.sh"
jpeg="$pictures/detail_400x300.jpg"
# The 400 x 300 picture in a box of 150 x 112 device pixels (half: 200 x
# 150), and of 100 x 75 (a quarter: 100 x 75), in two places.
for settings in "--paper 2,2 --dpi 100 --margins 0.25,0.25,0.25,0.25 --size 1" \
                "--paper 1.5,1.5 --dpi 100 --margins 0.1,0.1,0.4,0.26 --size 1 --position 8"; do
  dpi=100
  # shellcheck disable=SC2086
  "$page" "$jpeg" --out "$dir/want.ppm" $settings
  # shellcheck disable=SC2086
  "$print" "$jpeg" --pdf "$dir/out.pdf" $settings >/dev/null
  gs -q -dSAFER -sDEVICE=ppmraw -r"$dpi" -o "$dir/got.ppm" "$dir/out.pdf"
  "$compare" "$dir/want.ppm" "$dir/got.ppm" || fail "$settings: bmpprint's page differs from bmppage's"
done
echo "print_fitted: 2 passed, 0 failed"
