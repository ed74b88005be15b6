#!/usr/bin/env bash
# The interpreter's game-shaped benchmarks beside lua5.4 and `luajit -joff`
# (each when installed) running the same programs, in alternating rounds on
# one machine; prints the median CPU time of each and the ratios. The "game
# file" rows run the instructions of a game file's room creation code
# (tools/programs/GamePrograms.h); bench/game_programs_side_by_side.py runs
# those game files whole.
#   bench_vm.sh [build-dir] [rounds] [baseline-build-dir] [rows]
#   bench_vm.sh -h | --help    this text
# With a baseline (a release build of another commit), its benchmark runs in
# the same rounds, alternating with the build's, and its column shows the
# before of a change beside the after. Rows (an extended regular expression)
# keeps the rows whose name it matches, e.g. '^fib' for the script calls.
# Each side is timed inside its own process around the same work: the
# runner's figure is the benchmark's own CPU time of a run of the code (the
# game's load not counted), a peer's the os.clock() difference around the
# program's work (its start-up, compile and set-up not counted). Both sides
# run the work from cold: the benchmark's mean over its three runs of the
# code (the first prepares it), the peer's one run in a fresh process.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/usage.sh"
qs_options "$0" "" "$@"
build=${1:-"$root/build/release"}
rounds=${2:-3}
bench="$build/bench/quillstep_bench"
[ -x "$bench" ] || { echo "no $bench: build the release tree first" >&2; exit 1; }
baseline=${3:+"$3/bench/quillstep_bench"}
rows=${4:-}
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "no $baseline: build the baseline tree first" >&2; exit 1; }

peers=()
command -v lua5.4 >/dev/null && peers+=("lua5.4")
command -v luajit >/dev/null && peers+=("luajit -joff")

# name | benchmark | runs of the unit in one benchmark run | Lua set-up | Lua work (timed)
cases=(
  "loop 10M (global counter, .i/.d constants)|BM_VM_GameLoop10M|1|local s = 0|i = 0 while i < 10000000 do s = s + i * 0.5 i = i + 1 end assert(s == 24999997500000)"
  "loop 10M with sqrt|BM_VM_GameSqrt10M|1|local s = 0|i = 0 while i < 10000000 do s = s + math.sqrt(i) i = i + 1 end"
  "string(i) + \"x\" 1M|BM_VM_GameString1M|1|local s, i = '', 0|while i < 1000000 do s = tostring(i) .. 'x' i = i + 1 end assert(s == '999999x')"
  "fib(27)|BM_VM_GameFib27|1|local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end|assert(fib(27) == 196418)"
  "s = s + i 10M (locals, int constants)|BM_VM_GameLocalSum10M|1|local s, i = 0, 0|while i < 10000000 do s = s + i i = i + 1 end assert(s == 49999995000000)"
  "floor(abs(i - 0.5)) 10M|BM_VM_GameFloorAbs10M|1|local s, i = 0, 0|while i < 10000000 do s = math.floor(math.abs(i - 0.5)) i = i + 1 end assert(s == 9999998)"
  "string_length(string(i)) 1M|BM_VM_GameStringLength1M|1|local s, i = 0, 0|while i < 1000000 do s = string.len(tostring(i)) i = i + 1 end assert(s == 6)"
  "game file: s = s + i 10M|BM_VM_FileLocalSum10M|1|local s, i = 0, 0|while i < 10000000 do s = s + i i = i + 1 end assert(s == 49999995000000)"
  "game file: s = s + sqrt(i) 10M|BM_VM_FileSqrt10M|1|local s, i = 0, 0|while i < 10000000 do s = s + math.sqrt(i) i = i + 1 end"
  "game file: string_length(string(i)) 1M|BM_VM_FileStringLength1M|1|local s, i = 0, 0|while i < 1000000 do s = string.len(tostring(i)) i = i + 1 end assert(s == 6)"
  "game file: fib(27)|BM_VM_FileFib27|1|local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end|assert(fib(27) == 196418)"
  "step event per instance (ns)|BM_DoAStep_ShortStep/bytecode:1|10000|local list = {} for k = 1, 10000 do list[k] = {x = 0} end total = 0 local function step(self) self.x = self.x + 1 total = total + self.x * 0.5 end|for t = 1, 300 do for k = 1, 10000 do step(list[k]) end end"
)
# Units the Lua programs' work runs: the step event's runs 3,000,000 events.
lua_units=(1 1 1 1 1 1 1 1 1 1 1 3000000)
step=$((${#cases[@]} - 1))
chosen=()
for i in "${!cases[@]}"; do
  [ -z "$rows" ] || grep -Eq -- "$rows" <<<"${cases[$i]%%|*}" && chosen+=("$i")
done

# CPU milliseconds of one run of a benchmark (the mean of its iterations),
# of the build's benchmark binary or the one given second; nothing when that
# binary has no such benchmark (a baseline older than the row).
runner_ms() {
  { "${2:-$bench}" --benchmark_filter="^$1(/iterations:[0-9]+)?\$" --benchmark_format=json 2>/dev/null || true; } |
    awk -F': ' '/"cpu_time"/ {gsub(/,/, "", $2); t = $2} /"time_unit"/ {gsub(/[",]/, "", $2); u = $2}
      END {if (t == "") exit; f = (u == "ns") ? 1e-6 : (u == "us") ? 1e-3 : (u == "s") ? 1e3 : 1; printf "%.3f", t * f}'
}
# CPU milliseconds of a peer's work, measured by the program itself.
peer_ms() {
  $1 -e "$2 local qs_t0 = os.clock() $3 io.write(string.format('%.3f', (os.clock() - qs_t0) * 1000))"
}
median() { tr ' ' '\n' <<<"$1" | { grep . || true; } | sort -g | awk '{a[NR] = $1} END {if (NR) print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

echo "load before: $(uptime)"
declare -A times
for ((round = 1; round <= rounds; ++round)); do
  for i in "${chosen[@]}"; do
    IFS='|' read -r name benchmark units setup work <<<"${cases[$i]}"
    [ -z "$baseline" ] || times[$i,baseline]+=" $(runner_ms "$benchmark" "$baseline")"
    times[$i,runner]+=" $(runner_ms "$benchmark")"
    for peer in "${peers[@]}"; do
      times[$i,$peer]+=" $(peer_ms "$peer" "$setup" "$work")"
    done
  done
  [ -z "${times[$step,runner]:-}" ] || times[compiled]+=" $(runner_ms "BM_DoAStep_ShortStep/bytecode:0")"
done
echo "load after:  $(uptime)"
echo
printf "%-45s" "case (median of $rounds, CPU ms a run)"
[ -z "$baseline" ] || printf " %12s" "baseline"
printf " %12s" "quillstep"
for peer in "${peers[@]}"; do printf " %14s %7s" "$peer" "ratio"; done
echo
for i in "${chosen[@]}"; do
  IFS='|' read -r name benchmark units setup work <<<"${cases[$i]}"
  per_unit() { awk -v t="$(median "$1")" -v n="$units" 'BEGIN {if (t == "") print "-"; else printf "%.3f", t / n * (n > 1 ? 1e6 : 1)}'; }
  ours=$(per_unit "${times[$i,runner]}")
  printf "%-45s" "$name"
  [ -z "$baseline" ] || printf " %12s" "$(per_unit "${times[$i,baseline]}")"
  printf " %12s" "$ours"
  for peer in "${peers[@]}"; do
    theirs=$(awk -v t="$(median "${times[$i,$peer]}")" -v n="${lua_units[$i]}" 'BEGIN {printf "%.3f", t / n * (n > 1 ? 1e6 : 1)}')
    printf " %14s %6.2fx" "$theirs" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN {print a / b}')"
  done
  echo
done
[ -n "${times[$step,runner]:-}" ] || exit 0
bytecode=$(median "${times[$step,runner]}")
compiled=$(median "${times[compiled]}")
printf "%-45s %12s %14s %6.2fx\n" "10,000 instances' step: bytecode vs compiled" "$bytecode" "$compiled" \
  "$(awk -v a="$bytecode" -v b="$compiled" 'BEGIN {print a / b}')"
