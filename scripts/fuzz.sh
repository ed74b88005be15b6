#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each for a
# bounded number of runs on its seed corpus; any crash, leak or sanitizer
# report fails.
#   fuzz.sh [seconds [target...]]
#   fuzz.sh -h | --help    this text
# The targets come from build/fuzz, a build of their own with the engine
# optimised (for longer hunts), or from the build tree QS_FUZZ_BUILD names,
# one configured with QS_FUZZ: ./test.sh gives its sanitizer build, where the
# targets were built with the tests, so that the engine is built once. Either
# way the runs' corpora, logs and findings go to build/fuzz.
# seconds is each target's time; when not given (the CI run), 30 s on 8 cores
# or more and less on fewer (never under 5 s), so that a small CI machine does
# not spend most of its CPU time here, with at most 100,000 runs. Given, the
# runs are not counted and only the time ends a target (a longer hunt).
# The targets are the files tests/fuzz/<target>_fuzz.cpp, all in one fuzzer
# (quillstep_fuzz, which runs the one QS_FUZZ_TARGET names). The corpus of a
# target is what its seed writer (<target>_seeds.cpp, in quillstep_fuzz_seeds)
# writes and the inputs kept in tests/fuzz/seeds/<target>/. Targets are named
# without "_fuzz": all when none is named. QS_FUZZ_RUNS=n overrides the number of runs, QS_FUZZ_SECONDS
# the default time, QS_JOBS the targets run at once, QS_FUZZ_WORKERS the
# fuzzers run on each target at once (1; each a core, for the whole time).
# Each target's line gives its executions (of all its workers) and its
# slowest input; inputs over 5 s are kept as build/fuzz/<target>-slow-unit-*
# and counted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/usage.sh"
source "$root/scripts/jobs.sh"
qs_options "$0" "" "$@"
[ $# -eq 0 ] || [[ $1 =~ ^[0-9]+$ ]] || qs_refuse "$0" "seconds must be a whole number, not $1"
build="$root/build/fuzz"
tree=${QS_FUZZ_BUILD:-$build}
jobs=$(qs_cores)
workers=${QS_FUZZ_WORKERS:-1}
if [ $# -gt 0 ]; then
  seconds=$1
  shift
  runs=${QS_FUZZ_RUNS:--1}
else
  seconds=${QS_FUZZ_SECONDS:-$((jobs >= 8 ? 30 : (30 * jobs / 8 > 5 ? 30 * jobs / 8 : 5)))}
  runs=${QS_FUZZ_RUNS:-100000}
fi
chosen=("$@")
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillstep-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1} CCACHE_DEPEND=${CCACHE_DEPEND:-1}
mkdir -p "$build"
# The targets run from their own folders: a relative QS_FUZZ_BUILD is made absolute.
tree=$(cd "$tree" && pwd)
if [ -z "${QS_FUZZ_BUILD:-}" ]; then
  # Line tables are all a fuzzer's report needs; full debug information would
  # cost the build a tenth more.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DQS_FUZZ=ON -DQS_BUILD_TESTS=OFF -DQS_BUILD_BENCH=OFF >/dev/null
fi
# One fuzzer and one seed program for all targets: two links of the engine,
# not two per target.
targets=("${chosen[@]}")
if [ ${#chosen[@]} -eq 0 ]; then
  for src in "$root"/tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" _fuzz.cpp)"); done
fi
for target in "${targets[@]}"; do
  [ -e "$root/tests/fuzz/${target}_fuzz.cpp" ] || { echo "fuzz: no target named $target"; exit 1; }
done
echo "Building the fuzz targets in ${tree#"$root"/} (output in build/fuzz/build.log)"
cmake --build "$tree" -j"$jobs" --target quillstep_fuzz quillstep_fuzz_seeds >"$build/build.log" 2>&1 \
  || { tail -50 "$build/build.log"; exit 1; }
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/leaks.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each target runs on one core; as many run at once as there are cores, so
# the wall time shrinks with the machine while every target gets its time.
# Inputs of the image decoders stay small: a decode takes time in proportion
# to its pixels, and a flat image packs thousands of pixels into a byte (a
# PNG up to some 8,000), so a large input can be a real image that takes the
# sanitized build seconds. Its millions of pixels teach the fuzzer nothing a
# small image does not.
max_len_of() {
  case $1 in
    Images) echo 2048 ;;
    *) echo 65536 ;;
  esac
}
fuzz_one() {
  local name=$1 corpus="$build/corpus/$1" dir="$build" parallel=()
  rm -rf "$corpus" "$build/${name}"-slow-unit-* && mkdir -p "$corpus"
  # What the seed writers print (the games they run report at their end) goes
  # to their log, so that the run's output stays a line per target.
  if [ -e "$root/tests/fuzz/${name}_seeds.cpp" ]; then
    timeout 300 "$tree/tests/fuzz/quillstep_fuzz_seeds" "$name" "$corpus" >"$build/${name}_seeds.log" 2>&1 \
      || echo "fuzz ${name}: its seed writer failed; the target runs on the kept inputs (log: $build/${name}_seeds.log)"
  fi
  if [ -d "$seeds/$name" ]; then cp "$seeds/$name"/* "$corpus"/; fi
  # Several workers are as many whole fuzzers on the one corpus, each for the
  # whole time, each with its own log (fuzz-<n>.log in the target's folder).
  if [ "$workers" -gt 1 ]; then
    dir="$build/workers/$name"
    rm -rf "$dir" && mkdir -p "$dir"
    parallel=(-jobs="$workers" -workers="$workers")
  fi
  # The fuzzer's own limits end it; the outer one only if it hangs itself.
  # An input fails only past 60 s, a hang even on a loaded two-core machine;
  # inputs over 5 s are kept and counted (below), not failed.
  # What the target prints (a game's report at each engine reset) goes to
  # build/fuzz/<target>_fuzz.out, the fuzzer's own lines to its log.
  if (cd "$dir" && QS_FUZZ_TARGET="$name" timeout --kill-after=10 $((seconds + 300)) "$tree/tests/fuzz/quillstep_fuzz" -runs="$runs" \
      -max_total_time="$seconds" -max_len="$(max_len_of "$name")" -timeout=60 -report_slow_units=5 \
      -artifact_prefix="$build/${name}-" -print_final_stats=1 "${parallel[@]}" "$corpus" \
      >"$build/${name}_fuzz.out" 2>"$build/${name}_fuzz.log"); then
    local logs=("$build/${name}_fuzz.log") executions slowest slow
    if [ "$workers" -gt 1 ]; then logs=("$dir"/fuzz-*.log); fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "${logs[@]}" | awk '{n += $1} END {print n}')
    slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "${logs[@]}" | sort -n | tail -1)
    slow=$(find "$build" -maxdepth 1 -name "${name}-slow-unit-*" | wc -l)
    echo "fuzz ${name}: passed, ${executions:-?} executions, slowest input ${slowest:-?} s, ${slow} over 5 s"
  else
    tail -50 "$build/${name}_fuzz.log" "$dir"/fuzz-*.log 2>/dev/null
    echo "fuzz ${name}: FAILED (log: $build/${name}_fuzz.log${parallel:+, $dir/fuzz-*.log})"
    return 1
  fi
}
export -f fuzz_one max_len_of
seeds="$root/tests/fuzz/seeds"
export root build tree runs seconds seeds workers
echo "fuzz: $runs runs or $seconds s per target with $workers worker(s), $jobs targets at once"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one {}'
