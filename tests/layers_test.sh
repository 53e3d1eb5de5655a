#!/usr/bin/env bash
# The subsystems stand in layers, each including only its own and lower ones:
# platform, image, print, io (the input/output object hosts the print
# operations), view, app. A Qt folder belongs to its subsystem's layer.
# Only a qt/ folder is the Qt layer: a file anywhere else (the print job's
# pages and scheduler included, and their tests) includes neither Qt nor a
# qt/ folder's header, so that it builds and is read without Qt.
set -euo pipefail
src=${1:-$(dirname "$0")/../src}
tests=${2:-$(dirname "$0")}
rank() {
  case $1 in
    platform) echo 0 ;; image) echo 1 ;; print) echo 2 ;; io) echo 3 ;; view) echo 4 ;; app) echo 5 ;;
    *) echo -1 ;;
  esac
}
bad=0
while IFS= read -r file; do
  layer=${file#"$src"/}; layer=${layer%%/*}
  own=$(rank "$layer")
  [ "$own" -ge 0 ] || { echo "FAIL: $file is in no known layer"; bad=1; continue; }
  while IFS= read -r inc; do
    [ -n "$inc" ] || continue
    target=$(rank "$inc")
    [ "$target" -lt 0 ] && continue  # not one of ours
    if [ "$target" -gt "$own" ]; then
      echo "FAIL: $file ($layer) includes a $inc header"
      bad=1
    fi
  done < <(sed -n 's|^#include "\([a-z]*\)/.*|\1|p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)
# Qt's headers: <QWidget>, <QtCore/QFile>, "QObject", and the old <qglobal.h>
# kind (not qpdf's <qpdf/...>).
qt='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z0-9_]*[/>".]|q[a-z0-9_]*\.h>)'
ours='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z_]+/)*qt/'
# Prints each line matching the pattern in a file outside a qt/ folder.
outside_qt() {
  while IFS= read -r hit; do
    file=${hit%%:*}
    rel=${file#"$src"/}; [ "$rel" != "$file" ] || rel=${file#"$tests"/}
    case /$rel in */qt/*) continue ;; esac
    echo "$file: ${hit#*:}"
  done < <(grep -rEH --include='*.h' --include='*.cpp' -e "$1" "$src" "$tests" || true)
}
while IFS= read -r hit; do
  echo "FAIL: outside a qt/ folder, includes Qt: $hit"
  bad=1
done < <(outside_qt "$qt")
while IFS= read -r hit; do
  echo "FAIL: outside a qt/ folder, includes the Qt layer: $hit"
  bad=1
done < <(outside_qt "$ours")
[ "$bad" -eq 0 ] || exit 1
echo "layers: 1 passed, 0 failed"
