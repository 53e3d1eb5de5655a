#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a desktop program: the
# program and its tools (each answering --help and --version, a print quiet
# on standard error), a valid desktop entry for every picture type with a
# Print action, the icon it names, manual pages that render without a
# warning, the tools' bash completion; then builds the Debian package and
# holds it to lintian.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }
passed=0
pass() { passed=$((passed + 1)); }
for tool in desktop-file-validate man groff lintian dpkg-deb cpack; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (bash scripts/deps.sh)"
done
[ -f /usr/share/bash-completion/bash_completion ] ||
  fail "bash-completion is not installed (bash scripts/deps.sh)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

cmake --install "$build" --prefix "$prefix" >/dev/null
programs=(quennet-bitmaps bmpdecode bmppage bmpprint)
for f in "${programs[@]}"; do
  [ -x "$prefix/bin/$f" ] || fail "$f is not installed"
done
for f in make_fuzz_seeds bmpmake ppmcompare; do
  [ ! -e "$prefix/bin/$f" ] || fail "the development tool $f is installed"
done
pass

# --help on standard output, exit 0; --version names the version. Neither
# needs a display.
for f in "${programs[@]}"; do
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$f" --help \
    >"$tmp/out" 2>"$tmp/err" || rc=$?
  [ "$rc" -eq 0 ] && [ ! -s "$tmp/err" ] || fail "$f --help: exit $rc, $(cat "$tmp/err")"
  grep -q "^usage: $f " "$tmp/out" || fail "$f --help: no usage: $(cat "$tmp/out")"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$f" --version)
  [ "$out" = "$f (Imprimir Quennet BitMaps) $version" ] || fail "$f --version: $out"
done
pass

# A print from a session without a runtime folder says nothing on standard
# error: the tool finds a private one of its own.
printf 'BM\x3e\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x08\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\xff\0\0\0\0\xff\0\0' >"$tmp/a.bmp"
env -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM TMPDIR="$tmp" CUPS_SERVER="$tmp/no-cups.sock" \
  "$prefix/bin/bmpprint" "$tmp/a.bmp" --pdf "$tmp/a.pdf" >"$tmp/out" 2>"$tmp/err" ||
  fail "bmpprint: $(cat "$tmp/err")"
[ ! -s "$tmp/err" ] || fail "bmpprint wrote on standard error: $(cat "$tmp/err")"
[ -s "$tmp/a.pdf" ] || fail "bmpprint wrote no PDF"
pass

entry=$prefix/share/applications/quennet-bitmaps.desktop
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" >"$tmp/validate" 2>&1 ||
  fail "the desktop entry does not validate: $(cat "$tmp/validate")"
grep -qx 'Exec=quennet-bitmaps %F' "$entry" || fail "the entry does not pass the files"
grep -qx 'Categories=Graphics;Printing;' "$entry" || fail "the entry's categories"
for type in image/bmp image/png image/jpeg image/tiff image/gif image/webp; do
  grep -q "^MimeType=\(.*;\)\?$type;" "$entry" || fail "the entry does not offer $type"
done
grep -qx 'Actions=Print;' "$entry" || fail "the entry has no Print action"
sed -n '/^\[Desktop Action Print\]/,/^\[/p' "$entry" | grep -qx 'Exec=quennet-bitmaps %F' ||
  fail "the Print action does not pass the files"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon named $icon"
pass

# Every program's page renders, by name, with no warning from man or groff.
for f in "${programs[@]}"; do
  page=$prefix/share/man/man1/$f.1.gz
  [ -f "$page" ] || fail "no manual page for $f"
  MANWIDTH=80 man --warnings -l "$page" >"$tmp/page" 2>"$tmp/err" || fail "man $f: $(cat "$tmp/err")"
  [ ! -s "$tmp/err" ] || fail "man $f warns: $(cat "$tmp/err")"
  zcat "$page" | groff -man -Tutf8 -ww -z 2>"$tmp/err"
  [ ! -s "$tmp/err" ] || fail "groff warns on $f: $(cat "$tmp/err")"
  grep -q "^ *$f  *- " "$tmp/page" || fail "the page of $f does not name it"
done
pass

# bash-completion finds the tools' completion by name; it completes their
# options and, for --printer, the queues lpstat names.
mkdir "$tmp/fakebin"
printf '#!/bin/sh\n[ "$1" = -e ] && printf "office\\nlab-photo\\n"\n' >"$tmp/fakebin/lpstat"
chmod +x "$tmp/fakebin/lpstat"
complete_line() {  # the words of a command line, the last one being completed
  PATH="$tmp/fakebin:$PATH" XDG_DATA_DIRS="$prefix/share" bash --norc -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion "$1" || exit 3
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    rule=$(complete -p "$1") || exit 4
    fn=$(sed -E "s/.* -F ([^ ]+) .*/\1/" <<<"$rule")
    "$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$@"
}
[ "$(complete_line bmpprint --printer "")" = "$(printf 'lab-photo\noffice')" ] ||
  fail "bmpprint --printer completes: $(complete_line bmpprint --printer "")"
[ "$(complete_line bmpprint --printer o)" = office ] || fail "bmpprint --printer o"
[ "$(complete_line bmppage --sp)" = --specified ] || fail "bmppage --sp: $(complete_line bmppage --sp)"
[ "$(complete_line bmpdecode --p)" = --ppm ] || fail "bmpdecode --p: $(complete_line bmpdecode --p)"
[ "$(complete_line bmpprint --si)" = --size ] || fail "bmpprint --si"
[ "$(complete_line bmppage a.bmp --size "")" = "$(printf '0\n1\n2\n3')" ] || fail "bmppage --size"
[ "$(complete_line bmpprint a.jpg --fill "")" = "$(printf 'crop\nfit')" ] || fail "bmpprint --fill"
[ "$(complete_line bmpprint a.jpg --photo-size 1)" = "$(printf '10x15\n13x18')" ] ||
  fail "bmpprint --photo-size 1: $(complete_line bmpprint a.jpg --photo-size 1)"
[ "$(complete_line bmpprint --cut)" = --cut-marks ] || fail "bmpprint --cut"
pass

# The Debian package: licence, changelog and the pages in place, and lintian
# clean but for the placeholder maintainer address that packagers set.
cpack -G DEB -B "$tmp/deb" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 5 "$tmp/cpack.log")"
deb=$(ls "$tmp"/deb/quennet-bitmaps_*.deb)
dpkg-deb -c "$deb" >"$tmp/contents"
for f in usr/share/doc/quennet-bitmaps/copyright usr/share/doc/quennet-bitmaps/changelog.gz \
  usr/share/man/man1/bmpprint.1.gz usr/share/bash-completion/completions/bmpprint; do
  grep -q " ./$f" "$tmp/contents" || fail "the package lacks $f"
done
dpkg-deb -x "$deb" "$tmp/unpacked"
grep -qx 'License: Expat' "$tmp/unpacked/usr/share/doc/quennet-bitmaps/copyright" ||
  fail "the copyright file names no licence"
dpkg-deb -f "$deb" Description | sed -n '2p' | grep -q . || fail "no extended description"
lintian --allow-root --no-tag-display-limit "$deb" >"$tmp/lintian" 2>&1 || true
grep -E '^[EW]: ' "$tmp/lintian" | grep -vE ' bogus-mail-host(-in-debian-changelog)? .*@localhost' \
  >"$tmp/findings" || true
[ ! -s "$tmp/findings" ] || fail "lintian: $(cat "$tmp/findings")"
grep -q 'bogus-mail-host' "$tmp/lintian" || fail "lintian did not run: $(cat "$tmp/lintian")"
pass
echo "install: $passed passed, 0 failed"
