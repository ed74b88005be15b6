#!/usr/bin/env bash
# What CI costs a new user: `.ci/run` in a clean clone in a private temporary
# folder, pinned to two cores that each also run a busy loop for the whole
# run, first with an empty compiler cache, then in a second clone in another
# folder with the cache the first one left (what a second clone costs).
#
#   scripts/ci_cost.sh [revision]      (default: this checkout's HEAD)
#   scripts/ci_cost.sh -h | --help     this text
#   e.g. QS_CI_LOGS=/tmp/ci-cost scripts/ci_cost.sh main
#
# Run it from any checkout of the repository; the revision must be committed
# (the clones are made from this repository). The two runs follow each other
# and take from under an hour to a few hours together, by how busy the
# machine is; measure "two quiet cores" with nothing else running. It uses
# a compiler cache of its own, so the machine's shared cache is neither read
# nor changed.
# QS_CI_CORES picks the two cores (default 0,1); QS_CI_BUSY=0 leaves them
# without busy loops (two quiet cores); QS_CI_DISK=n runs n other programs
# beside each run, on the other cores, each writing 4 GB files to the disk of
# /tmp over and over (dd with conv=fsync), removed at the run's end;
# QS_CI_RUNS="empty warm" the
# runs (a warm run alone starts from the cache of an earlier one only when
# QS_CI_CACHE names it). Prints, for each run, one line: its result (the
# passed and failed tests) and the minutes of the whole run, the build
# (package check and configuration included), the checks between the build
# and the shards (those of the sources), the shards (the checks of the
# build's objects run beside them) and the fuzz targets, the machine's load average while
# it ran (lowest/mean/highest of one-minute samples), the run's compiler
# cache hits and the gigabytes written to the disk of /tmp meanwhile (by
# everything on the machine). Everything it makes is in one folder under /tmp, removed at the
# end; with QS_CI_LOGS naming a folder, each run's output is kept there as
# <run>.log, with its 30 slowest tests by processor and by wall time as
# <run>.slowest.txt and every test's times as <run>.cpu_times.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/usage.sh"
qs_options "$0" "" "$@"
[ $# -le 1 ] || qs_refuse "$0" "one revision at most, $# given"
rev=$(git -C "$root" rev-parse -q --verify "${1:-HEAD}^{commit}") ||
  qs_refuse "$0" "no commit ${1:-HEAD} in $root"
cores=${QS_CI_CORES:-0,1}
busy=${QS_CI_BUSY:-1}
disk=${QS_CI_DISK:-0}
[[ $disk =~ ^[0-9]+$ ]] || qs_refuse "$0" "QS_CI_DISK=$disk is not a number of programs"
# The disk writers run on the cores the runs do not use (on all when none is left).
others=$(seq 0 $(($(nproc --all) - 1)) | grep -vxF "$(tr , '\n' <<<"$cores")" | paste -sd, || true)
runs=${QS_CI_RUNS:-empty warm}
work=$(mktemp -d /tmp/qs-ci-cost.XXXXXX)
cache=${QS_CI_CACHE:-$work/ccache}
loops=()
writers=()
stop_loops() {
  if [ ${#loops[@]} -gt 0 ]; then kill "${loops[@]}" 2>/dev/null || true; fi
  loops=()
  # Each writer is a session of its own: its loop and its dd end together.
  local writer
  for writer in ${writers[@]+"${writers[@]}"}; do kill -- -"$writer" 2>/dev/null || true; done
  for writer in ${writers[@]+"${writers[@]}"}; do
    while kill -0 -- -"$writer" 2>/dev/null; do sleep 0.1; done
  done
  writers=()
  rm -rf "$work/disk"
}
trap 'stop_loops; rm -rf "$work"' EXIT
mkdir -p "$cache"

# Seconds since the epoch before each line, as the run prints it.
stamp() { while IFS= read -r line; do printf '%(%s)T %s\n' -1 "$line"; done; }
# Seconds between the first lines that match $2 and $3 in log $1 ($3 empty:
# the log's end).
span() {
  awk -v from="$2" -v to="$3" '
    start == "" && $0 ~ from { start = $1 }
    start != "" && to != "" && end == "" && $0 ~ to { end = $1 }
    { last = $1 }
    END { if (start == "") print "?"; else printf "%.1f", ((end != "" ? end : last) - start) / 60 }' "$1"
}

# Gigabytes written so far to the disk of /tmp (the run's and the writers').
device=$(basename "$(df --output=source /tmp | tail -1)")
written() { awk -v d="$device" '$3 == d { printf "%.1f", $10 * 512 / 1e9 }' /proc/diskstats; }

# The time of the build's last step (the checks of the sources follow).
last_step() { sed -nE 's/^([0-9]+) \[step [0-9]+ of [0-9]+\] .*/\1/p' "$1" | tail -1; }

echo "CI cost of $(git -C "$root" log -1 --format='%h %s' "$rev" | cut -c1-70)"
if [ "$busy" = 0 ]; then side="quiet"; else side="each with a busy loop"; fi
[ "$disk" = 0 ] || side+=", beside $disk programs writing to the disk (cores ${others:-all})"
echo "cores $cores, $side; compiler cache $cache; work folder $work"
for run in $runs; do
  clone="$work/$run/main"
  git clone -q --no-checkout "$root" "$clone"
  git -C "$clone" checkout -q --detach "$rev"
  for core in ${cores//,/ }; do
    [ "$busy" = 0 ] && break
    taskset -c "$core" bash -c 'while :; do :; done' &
    loops+=($!)
  done
  mkdir -p "$work/disk"
  for ((i = 0; i < disk; i++)); do
    setsid taskset -c "${others:-0-$(($(nproc --all) - 1))}" bash -c \
      'while :; do dd if=/dev/zero of="$1" bs=1M count=4096 conv=fsync 2>/dev/null; done' - "$work/disk/fill$i" &
    writers+=($!)
  done
  log="$work/$run.log"
  loads="$work/$run.load"
  (while :; do cut -d' ' -f1 /proc/loadavg; sleep 60; done) >"$loads" &
  sampler=$!
  CCACHE_DIR="$cache" ccache -z >/dev/null
  written_before=$(written)
  start=$(date +%s)
  status=0
  (cd "$clone" && env CI=true CCACHE_DIR="$cache" taskset -c "$cores" bash .ci/run </dev/null 2>&1) \
    | stamp >"$log" || status=$?
  end=$(date +%s)
  written_during=$(echo "$(written) - ${written_before:-0}" | bc 2>/dev/null || echo "?")
  kill "$sampler" 2>/dev/null || true
  stop_loops
  if [ -n "${QS_CI_LOGS:-}" ]; then
    mkdir -p "$QS_CI_LOGS"
    cp "$log" "$QS_CI_LOGS/$run.log"
    cpu="$clone/build/asan/tests/test_cpu_times.txt"
    if [ -f "$cpu" ]; then
      cp "$cpu" "$QS_CI_LOGS/$run.cpu_times.txt"
      { echo "# the 30 slowest tests by processor time: cpu ms, wall ms"; sort -k2,2nr "$cpu" | sed -n 1,30p
        echo "# the 30 slowest by wall time"; sort -k3,3nr "$cpu" | sed -n 1,30p
        awk '{ c += $2; w += $3 } END { printf "# all %d tests: cpu %.0f s, wall %.0f s\n", NR, c / 1000, w / 1000 }' "$cpu"
      } >"$QS_CI_LOGS/$run.slowest.txt"
    fi
  fi
  result=$(sed -nE 's/^[0-9]+ (tests: [0-9]+ passed, [0-9]+ failed)$/\1/p' "$log" | tail -1)
  hits=$(CCACHE_DIR="$cache" ccache -s 2>/dev/null | sed -nE 's/^ *Hits: *([0-9]+ \/ *[0-9]+.*)$/\1/p' | head -1)
  printf '%s cache: exit %s, %s; %.1f min: build %s, checks %s, shards %s, fuzz %s; load %s; cache hits %s; disk %s GB written\n' \
    "$run" "$status" "${result:-no closing line}" "$(echo "($end - $start) / 60" | bc -l)" \
    "$(span "$log" '^[0-9]+ Checking the Debian packages' "^$(last_step "$log") ")" \
    "$(span "$log" "^$(last_step "$log") " '^[0-9]+ unit tests in shards')" \
    "$(span "$log" '^[0-9]+ unit tests in shards' '^[0-9]+ Building the fuzz targets')" \
    "$(span "$log" '^[0-9]+ Building the fuzz targets' '')" \
    "$(awk '{ s += $1; if (n == 0 || $1 < lo) lo = $1; if ($1 > hi) hi = $1; ++n }
            END { if (n) printf "%.0f/%.0f/%.0f", lo, s / n, hi; else print "?" }' "$loads")" \
    "${hits:-?}" "$written_during"
  rm -rf "$work/$run"
done
