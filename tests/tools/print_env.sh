# What the tests of bmpprint's PDF files share, sourced by them: skip and
# fail, Ghostscript, a private folder removed at the end, no display and no
# scheduler to ask, and the test pictures' folder.
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v gs >/dev/null || skip "gs (ghostscript) is not installed"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$dir/run" CUPS_SERVER="$dir/no-cups.sock" HOME="$dir"
mkdir -m 700 "$dir/run"
pictures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../io/pictures" && pwd)
