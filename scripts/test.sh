#!/usr/bin/env bash
# Sets up, builds and runs every test: formatting, the suite, the suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer, each fuzz target for a few seconds, and the
# browser build played in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

echo "== formatting"
mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "formatting: run clang-format -i on the files above" >&2
  exit 1
fi

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESS_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== tests under ASan + UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTESS_SANITIZE=ON -DTESS_BENCH=OFF -DTESS_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
# The SDL suite loads GL drivers and image codecs that SDL unloads again, so their one-time
# allocations show up as leaks of unknown modules; it runs with leak checks off, the rest with.
export UBSAN_OPTIONS=print_stacktrace=1
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" -LE '^sdl$')
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" -L '^sdl$')

echo "== fuzz targets (a few seconds each, so they keep building and running)"
./scripts/fuzz.sh 5

echo "== the page in headless Chromium, with WebGL and without"
./scripts/web.sh test
echo "== all tests passed"
