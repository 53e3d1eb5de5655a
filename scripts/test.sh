#!/usr/bin/env bash
# Builds everything and runs every test: the whole suite (core and GUI, the
# GUI under Qt's offscreen platform), the core tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for a
# short, bounded time on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIE_BENCH=ON -DIE_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

echo "== sanitizers (core)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIE_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DIE_SANITIZE=ON -DIE_GUI=OFF -DIE_FUZZ=OFF >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -L core)

echo "== release builds (g++ and clang), warnings as errors"
for cxx in g++ clang++-14; do
  cmake -S . -B "build-release-$cxx" -G Ninja -DCMAKE_BUILD_TYPE=Release -DIE_WERROR=ON \
    -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
  cmake --build "build-release-$cxx" -j "$jobs"
done

echo "== fuzz (bounded)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIE_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DIE_SANITIZE=ON -DIE_FUZZ=ON -DIE_GUI=OFF -DIE_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
seconds=${FUZZ_SECONDS:-30}
# The picture readers take outside input of the most kinds: they get longer.
reader_seconds=${FUZZ_READER_SECONDS:-120}
shopt -s nullglob
for f in build-fuzz/fuzz_*; do
  name=$(basename "$f"); name=${name#fuzz_}
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  [ -x build/make_fuzz_seeds ] && build/make_fuzz_seeds "$name" "$corpus" >/dev/null 2>&1 || true
  t=$seconds
  case $name in read_* | decode_bmp) t=$reader_seconds ;; esac
  echo "-- $name (${t}s)"
  "$f" -max_total_time="$t" -rss_limit_mb=4096 -print_final_stats=1 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
echo "all test stages passed"
