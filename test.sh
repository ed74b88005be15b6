#!/usr/bin/env bash
# Set up, build and run every test under AddressSanitizer and UBSan.
#   ./test.sh              the whole run: packages, build/asan, the checks,
#                          the unit tests in shards, bounded fuzz runs
#   ./test.sh -h | --help  this text
# It takes no other arguments; `ctest -L unit -R <name>` in build/asan runs
# single tests, each in its own process. Environment:
#   QS_JOBS=n            the cores to use (default: those it may run on); the
#                        build runs three jobs a core and the shards four,
#                        as many as the memory available holds
#   QS_TEST_SEED=n       the shards' shuffled order (default 1)
#   QS_STALL_SECONDS=s   a shard is stopped when no test of it has finished
#                        for so long (default 900)
#   ASAN_OPTIONS, UBSAN_OPTIONS  the sanitizers' options (default:
#                        detect_leaks=1:abort_on_error=0, print_stacktrace=1:halt_on_error=1)
#   TEST_TMPDIR          the tests' folders (default: a fresh one in /dev/shm,
#                        in memory, where it is there; else /tmp)
#   QS_TEST_DISK_TMPDIR  the folders of the tests of a busy disk, on the disk
#                        (default: $TMPDIR, else /tmp)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/scripts/usage.sh"
source "$root/scripts/jobs.sh"
qs_options "$0" "" "$@"
[ $# -eq 0 ] || qs_refuse "$0" "unknown argument $1: it takes none"
# One build serves the tests and the bounded fuzz runs at the end, so that the
# engine is compiled once: with clang, whose libFuzzer the fuzz targets link,
# the engine carrying the fuzzers' coverage as well, and compiled in batches as
# the other builds are (the checks below read the batches' objects).
"$root/scripts/setup.sh" build/asan all -DCMAKE_BUILD_TYPE=Debug -DQS_SANITIZE=ON -DQS_FUZZ=ON \
  -DQS_ENGINE_BATCHES=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
# llvmpipe draws on the calling thread, and compiled shaders are not written
# to the disk cache: worker threads still busy at process exit (the cache's
# writer under load) can make the leak checker's stop-the-world tracer crash.
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
# The tests' folders lie in memory where the machine has one in /dev/shm, so
# that another program's writes to the disk hold up no test's files; the
# tests of a busy disk make theirs on the disk.
export QS_TEST_DISK_TMPDIR=${QS_TEST_DISK_TMPDIR:-${TMPDIR:-/tmp}}
if [ -z "${TEST_TMPDIR:-}" ] && [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
  TEST_TMPDIR=$(mktemp -d /dev/shm/qs-tests.XXXXXX)
  # Open to all as /tmp is: the tests that act as another user go through it.
  chmod 1777 "$TEST_TMPDIR"
  trap 'rm -rf "$TEST_TMPDIR"' EXIT
  export TEST_TMPDIR
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$root/scripts/check_layers.sh"
"$root/scripts/check_test_batches.sh"
cd "$root/build/asan"
status=0
# The checks of the build's objects run beside the shards (they read only the
# engine's archives), their output shown once the shards are done; a failed
# one fails the run.
mapfile -t archives < engine_archives.txt
(
  "$root/scripts/check_symbols.sh" "${archives[@]}" &&
    "$root/scripts/check_engine_batches.sh" "${archives[@]}" &&
    "$root/scripts/check_resets.py" "${archives[@]}"
) >object_checks.log 2>&1 &
object_checks=$!
# The unit-test binaries run as shards side by side (CTest label "shard"),
# each shard one process with its tests in a shuffled order, so that a test
# that depends on what another one left behind fails. The order is fixed so
# that a run is repeatable; QS_TEST_SEED=n tries another.
seed=${QS_TEST_SEED:-1}
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed
echo "unit tests in shards, shuffled with seed $seed (QS_TEST_SEED=$seed repeats it)"
rm -rf tests/shards
# Each test's processor time, its runner processes' included, beside its wall
# time ("<test> <cpu ms> <wall ms>"): where a run's CPU time goes.
export QS_TEST_CPU_TIMES=$PWD/tests/test_cpu_times.txt
rm -f "$QS_TEST_CPU_TIMES"
# Shards of about equal time: from this tree's last run where there is one,
# else from the times kept in the repository.
for binary in quillstep_tests quillstep_demo_tests; do
  shards=$(grep -c "add_test(\[=\[${binary}_shard_" tests/CTestTestfile.cmake)
  "$root/scripts/plan_shards.sh" "tests/$binary" "$shards" "tests/shards/plan/$binary" \
    "$root/tests/test_times.txt" tests/test_times.txt
done
# Four shards run at once for every core, a GiB of memory each. On two quiet
# cores one shard a core kept them 79% busy (the rest is waiting on runner
# processes' timers and start-up) and three kept them 81% busy and ended 6%
# sooner; beside eight programs writing to the disk six shards kept two busy
# cores' share only 80% busy (runner processes' start-up waits for pages the
# writes pushed out of memory), and the fourth keeps them at work meanwhile.
# On cores shared with other work, each shard running takes its share.
# Every process of the run carries its mark, so that any left running after
# it is found (the shards end their own; this is the check that they did).
run_mark=QS_TEST_RUN=$$.$(date +%s%N)
env "$run_mark" ctest -L shard --output-on-failure -j"$(qs_jobs 4 1024)" \
  | tee ctest.log || status=1
left=$(grep -lzxF "$run_mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true)
if [ -n "$left" ]; then
  echo "processes left running by the tests (killed now):"
  for pid in $left; do echo "  $pid: $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null)"; done
  kill -KILL $left 2>/dev/null || true
  status=1
fi
object_checks_failed=0
wait "$object_checks" || object_checks_failed=1
cat object_checks.log
if [ "$object_checks_failed" = 1 ]; then
  echo "the checks of the build's objects failed (above)"
  status=1
fi
# Counted from the shards' own summaries; a shard that ended without one
# (a crash, or stopped at a stall) counts as one failed test, and so does one
# whose tests left processes running.
passed=0
failed=$object_checks_failed
crashed=""
if [ "$object_checks_failed" = 1 ]; then
  crashed+="the checks of the build's objects failed: build/asan/object_checks.log"$'\n'
fi
for log in tests/shards/*.log; do
  p=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p' "$log" | tail -1)
  f=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:$/\1/p' "$log" | tail -1)
  note=$(grep -E '^(shard stopped: |processes left behind )' "$log" || true)
  if [ -z "$p" ] && [ -z "$f" ]; then
    failed=$((failed + 1))
    crashed+="$log ended without a summary; ${note:-the last test it started: $(grep -E '^\[ RUN      \]' "$log" | tail -1)}"$'\n'
  elif [ -n "$note" ]; then
    # Its tests passed, but they left processes running.
    failed=$((failed + 1))
    crashed+="$log: $note"$'\n'
  fi
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
done
# Each test's time, for the next run's shards.
sed -nE 's/^\[ +(OK|FAILED) +\] ([^ ]+) \(([0-9]+) ms\)$/\2 \3/p' tests/shards/*.log >tests/test_times.txt
# Bounded fuzz runs of the decoders and loaders, of the targets built above.
# A failed fuzz run counts as a failed test. Their own folders (the archives
# the unpacking target writes and syncs, a save area) lie with the tests'.
export QS_FUZZ_BUILD="$root/build/asan"
for fuzz in "$root"/scripts/fuzz*.sh; do
  if [ -x "$fuzz" ] && ! TMPDIR=${TEST_TMPDIR:-${TMPDIR:-/tmp}} "$fuzz"; then
    failed=$((failed + 1))
    status=1
  fi
done
# What each failed test said (its failures' first lines), then the failed
# tests' names last, where a log cut to its tail still shows them.
awk '/^\[ RUN      \] /{name=$4; n=0; next}
     /^\[  FAILED  \] /{n=0}
     /: Failure$/{n=12}
     n>0 && name!=""{print name ": " substr($0, 1, 300); n--}' tests/shards/*.log | head -n 120

sed -nE 's/^\[  FAILED  \] ([A-Za-z_][A-Za-z0-9_/.]*).*$/failed: \1/p' tests/shards/*.log | sort -u
printf '%s' "$crashed"
# One closing line for the whole run.
echo "tests: $passed passed, $failed failed"
exit "$status"
