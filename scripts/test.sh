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

# Each build here has a folder of its own: build/ stays the player's (README, scripts/play.sh),
# whose cache a warnings-as-errors configuration would otherwise outlive this run in.
echo "== build"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESS_WERROR=ON >/dev/null
cmake --build build-test -j"$jobs"
echo "== tests"
(cd build-test && ctest --output-on-failure -j"$jobs")

echo "== the suite shuffled, each test program in one process, three seeds"
# No test may lean on another's leftovers: every program runs all its tests in one process, in
# three shuffled orders.
shuffled() {
  local program=$1 seed=$2 log
  log=$(mktemp)
  if ! SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$program" --gtest_shuffle \
      --gtest_random_seed="$seed" --gtest_brief=1 >"$log" 2>&1; then
    echo "$(basename "$program") failed with --gtest_random_seed=$seed:" >&2
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
export -f shuffled
(cd build-test/tests && for seed in 1 2 3; do for t in test_*; do
  if [ -f "$t" ] && [ -x "$t" ]; then echo "$PWD/$t $seed"; fi
done; done) | xargs -P "$jobs" -L 1 bash -c 'shuffled "$0" "$1"'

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
