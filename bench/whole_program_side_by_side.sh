#!/usr/bin/env bash
# What whole-program optimisation buys: the frame, step and interpreter
# benchmarks of two release builds, with and without it, in alternating
# rounds on the same cores; prints the median CPU time (real time for the
# frame rows) of each and the ratio without / with.
#   whole_program_side_by_side.sh [rounds] [cores]
#   whole_program_side_by_side.sh -h | --help    this text
# Builds build/wpo-on and build/wpo-off (their build times: build/wpo-*/time.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/usage.sh"
qs_options "$0" "" "$@"
rounds=${1:-3}
cores=${2:-0,1}
for side in on off; do
  dir="$root/build/wpo-$side"
  upper=$(echo "$side" | tr a-z A-Z)
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_BUILD_TESTS=OFF \
    -DQS_WHOLE_PROGRAM="$upper" >/dev/null
  /usr/bin/time -o "$dir/time.txt" taskset -c "$cores" cmake --build "$dir" --target quillstep_bench >/dev/null
done
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LP_NUM_THREADS=0
filter='BM_VM_Game|BM_DoAStep_ShortStep|BM_SpriteScene/10000/32|BM_FrameClearPresent'
out=$(mktemp -d)
for ((round = 1; round <= rounds; ++round)); do
  for side in on off; do
    taskset -c "$cores" "$root/build/wpo-$side/bench/quillstep_bench" --benchmark_filter="$filter" \
      --benchmark_out="$out/$side-$round.json" --benchmark_out_format=json >/dev/null 2>&1
  done
done
python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
rows = {}
for side in ('on', 'off'):
    for r in range(1, rounds + 1):
        for b in json.load(open(f'{out}/{side}-{r}.json'))['benchmarks']:
            t = b['real_time'] if 'real_time' in b['name'] else b['cpu_time']
            rows.setdefault(b['name'], {}).setdefault(side, []).append(t)
print(f"{'benchmark':50} {'with':>12} {'without':>12} {'ratio':>7}")
for name, v in rows.items():
    a, b = statistics.median(v['on']), statistics.median(v['off'])
    print(f"{name:50} {a:12.1f} {b:12.1f} {b / a:7.2f}")
PY
rm -rf "$out"
