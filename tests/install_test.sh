#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a desktop program: the
# program and its tools, a valid desktop entry and the icon it names.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/quennet-bitmaps bin/bmpdecode bin/bmppage bin/bmpprint; do
  [ -x "$prefix/$f" ] || fail "$f is not installed"
done
for f in make_fuzz_seeds bmpmake ppmcompare; do
  [ ! -e "$prefix/bin/$f" ] || fail "the development tool $f is installed"
done
entry=$prefix/share/applications/quennet-bitmaps.desktop
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Exec=quennet-bitmaps' "$entry" || fail "the entry does not start the program"
grep -qx 'Categories=Graphics;Printing;' "$entry" || fail "the entry's categories"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon named $icon"
echo "install: 1 passed, 0 failed"
