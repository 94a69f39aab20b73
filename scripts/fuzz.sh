#!/usr/bin/env bash
# Builds the fuzz targets in fuzz/ (clang, libFuzzer, ASan + UBSan) and runs them side by side
# for the given number of seconds each. A crash, hang, sanitizer report or leak fails the run and
# leaves the input that caused it in build-fuzz/findings/.
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# FUZZ_RUNS=N also stops each target after N executions; FUZZ_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if (($#)); then shift; fi
jobs=$(nproc 2>/dev/null || echo 2)
build=${FUZZ_BUILD:-build-fuzz}

if (($#)); then
  targets=("$@")
else
  targets=()
  for src in fuzz/fuzz_*.cpp; do
    name=${src##*/}
    targets+=("${name%.cpp}")
  done
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTESS_FUZZ=ON -DTESS_BENCH=OFF -DTESS_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/findings"
pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  extra=()
  [ -d "fuzz/corpus/$t" ] && extra+=("fuzz/corpus/$t")
  [ -f "fuzz/$t.dict" ] && extra+=("-dict=fuzz/$t.dict")
  [ -n "${FUZZ_RUNS:-}" ] && extra+=("-runs=$FUZZ_RUNS")
  # New inputs go to the first folder (kept between runs); the seeds in fuzz/corpus are read only.
  "$build/fuzz/$t" "$corpus" "${extra[@]}" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$build/$t.log")
    # The game's log is silent in the targets (fuzz/silent_log.cpp): its lines here would be
    # one per refused input, gigabytes over a long run.
    game_lines=$(grep -c '^warning: ' "$build/$t.log" || true)
    if ((game_lines)); then
      echo "fuzz: $t printed $game_lines lines of the game's log (whole log in $build/$t.log)" >&2
      grep -m 5 '^warning: ' "$build/$t.log" >&2
      failed=1
      continue
    fi
    echo "fuzz: $t ok, ${runs:-?} runs"
  else
    echo "fuzz: $t FAILED (whole log in $build/$t.log)" >&2
    tail -n 40 "$build/$t.log" >&2
    failed=1
  fi
done
exit "$failed"
