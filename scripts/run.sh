#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIE_WERROR=ON >/dev/null
cmake --build build --target quennet-bitmaps
exec ./build/quennet-bitmaps
