#!/usr/bin/env bash
# The interpreter's game-shaped benchmarks beside lua5.4 and `luajit -joff`
# (each when installed) running the same programs, in alternating rounds on
# one machine; prints the best CPU time of each and the ratios.
#   bench_vm.sh [build-dir] [rounds]
# The runner's times are the benchmark's own CPU time per run (the game's
# load not counted); a peer's are the CPU time of its whole process.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build/release"}
rounds=${2:-3}
bench="$build/bench/quillstep_bench"
[ -x "$bench" ] || { echo "no $bench: build the release tree first" >&2; exit 1; }

peers=()
command -v lua5.4 >/dev/null && peers+=("lua5.4")
command -v luajit >/dev/null && peers+=("luajit -joff")

# name | benchmark | runs of the unit in one benchmark run | Lua program
cases=(
  "loop 10M (global counter, .i/.d constants)|BM_VM_GameLoop10M|1|local s = 0 i = 0 while i < 10000000 do s = s + i * 0.5 i = i + 1 end assert(s == 24999997500000)"
  "loop 10M with sqrt|BM_VM_GameSqrt10M|1|local s = 0 i = 0 while i < 10000000 do s = s + math.sqrt(i) i = i + 1 end"
  "string(i) + \"x\" 1M|BM_VM_GameString1M|1|local s, i = '', 0 while i < 1000000 do s = tostring(i) .. 'x' i = i + 1 end assert(s == '999999x')"
  "fib(27)|BM_VM_GameFib27|1|local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end assert(fib(27) == 196418)"
  "step event per instance (ns)|BM_DoAStep_ShortStep/bytecode:1|10000|local list = {} for k = 1, 10000 do list[k] = {x = 0} end total = 0 local function step(self) self.x = self.x + 1 total = total + self.x * 0.5 end for t = 1, 300 do for k = 1, 10000 do step(list[k]) end end"
)
# Units the Lua programs run: the step event's runs 3,000,000 events.
lua_units=(1 1 1 1 3000000)

# CPU milliseconds of one run of a benchmark (the first of its repetitions' mean).
runner_ms() {
  "$bench" --benchmark_filter="^$1(/iterations:[0-9]+)?\$" --benchmark_format=json 2>/dev/null |
    awk -F': ' '/"cpu_time"/ {gsub(/,/, "", $2); t = $2} /"time_unit"/ {gsub(/[",]/, "", $2); u = $2}
      END {f = (u == "ns") ? 1e-6 : (u == "us") ? 1e-3 : (u == "s") ? 1e3 : 1; printf "%.3f", t * f}'
}
# CPU milliseconds (user + system) of a peer running a program.
peer_ms() {
  local TIMEFORMAT='%3U %3S' out
  out=$( { time $1 -e "$2" >/dev/null; } 2>&1 | tail -1)
  awk -v t="$out" 'BEGIN {split(t, a, " "); printf "%.3f", (a[1] + a[2]) * 1000}'
}
best() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "" || b + 0 < a + 0) print b; else print a}'; }

echo "load before: $(uptime)"
declare -A times
for ((round = 1; round <= rounds; ++round)); do
  for i in "${!cases[@]}"; do
    IFS='|' read -r name benchmark units program <<<"${cases[$i]}"
    times[$i,runner]=$(best "${times[$i,runner]:-}" "$(runner_ms "$benchmark")")
    for peer in "${peers[@]}"; do
      times[$i,$peer]=$(best "${times[$i,$peer]:-}" "$(peer_ms "$peer" "$program")")
    done
  done
  times[compiled]=$(best "${times[compiled]:-}" "$(runner_ms "BM_DoAStep_ShortStep/bytecode:0")")
done
echo "load after:  $(uptime)"
echo
printf "%-45s %12s" "case (best of $rounds, CPU ms a run)" "quillstep"
for peer in "${peers[@]}"; do printf " %14s %7s" "$peer" "ratio"; done
echo
for i in "${!cases[@]}"; do
  IFS='|' read -r name benchmark units program <<<"${cases[$i]}"
  ours=$(awk -v t="${times[$i,runner]}" -v n="$units" 'BEGIN {printf "%.3f", t / n * (n > 1 ? 1e6 : 1)}')
  printf "%-45s %12s" "$name" "$ours"
  for peer in "${peers[@]}"; do
    theirs=$(awk -v t="${times[$i,$peer]}" -v n="${lua_units[$i]}" 'BEGIN {printf "%.3f", t / n * (n > 1 ? 1e6 : 1)}')
    printf " %14s %6.2fx" "$theirs" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN {print a / b}')"
  done
  echo
done
bytecode=${times[4,runner]}
printf "%-45s %12s %14s %6.2fx\n" "10,000 instances' step: bytecode vs compiled" "$bytecode" "${times[compiled]}" \
  "$(awk -v a="$bytecode" -v b="${times[compiled]}" 'BEGIN {print a / b}')"
