#!/usr/bin/env python3
"""The frame step's cost per instance against the room's size, builds side by side.

Runs BM_DoAStep_StepEvents, BM_DoAStep_ShortStepBytecode (the short step
event of scripts/bench_vm.sh, in bytecode), BM_DoAStep_ShortStepChanging (the
same in a room whose lists change before every step) and BM_WalkRecords (the
bare walk over the records), each where the build has it, of each given
quillstep_bench in turn, round after round, so that the load of a shared
machine falls on every build alike. With --lua, each round also runs the
short step's Lua counterpart (scripts/bench_vm.sh's: a table per instance,
the step a function over it) at the same room sizes, timed by os.clock()
inside the Lua process around the steps alone.
Each round runs one room size at a time, every build and Lua in turn, so
that the sides of a comparison run within seconds of each other.
Prints, per build and room size, the CPU time per instance (median of the
benchmark's repetitions, then the median and the minimum of the rounds), the
ratio of the largest room to the smallest, and the load average before and
after. A core of a shared machine may run at half speed for minutes while a
neighbour is busy; the minimum is the figure of an undisturbed core.

    bench/step_flatness.py [--rounds N] [--repetitions N] [--cpus 2-7] [--lua lua5.4] BENCH [BENCH...]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

CASES = ["BM_DoAStep_StepEvents", "BM_DoAStep_ShortStepBytecode", "BM_DoAStep_ShortStepChanging", "BM_WalkRecords"]
SIZES = [1000, 3000, 10000, 30000, 100000]
# The short step over n tables, enough steps for about 3,000,000 events;
# prints the CPU ns per event.
LUA_STEP = """
local n = tonumber(arg[1])
local list = {} for k = 1, n do list[k] = {x = 0} end
total = 0
local function step(self) self.x = self.x + 1 total = total + self.x * 0.5 end
local steps = math.max(1, 3000000 // n)
local t0 = os.clock()
for t = 1, steps do for k = 1, n do step(list[k]) end end
print((os.clock() - t0) / (steps * n) * 1e9)
"""


def run_lua(lua, repetitions, cpus, n):
    """{("short step", n): CPU ns per instance}, the median of the repetitions."""
    times = [float(subprocess.run(["taskset", "-c", cpus, lua, "-e", LUA_STEP.replace("arg[1]", str(n))],
                                  check=True, capture_output=True, text=True).stdout)
             for _ in range(repetitions)]
    return {("short step", n): statistics.median(times)}


def run(bench, repetitions, cpus, n):
    """{(case, n): CPU ns per instance} for one run of bench at room size n."""
    command = ["taskset", "-c", cpus, bench, "--benchmark_filter=^(%s)/%d$" % ("|".join(CASES), n),
               "--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true",
               "--benchmark_format=json"]
    env = dict(os.environ, LP_NUM_THREADS="0")
    out = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    figures = {}
    for entry in json.loads(out)["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        case, size = entry["run_name"].split("/")[:2]
        scale = {"us": 1e3, "ms": 1e6, "ns": 1.0}[entry["time_unit"]]
        figures[(case, int(size))] = entry["cpu_time"] * scale / int(size)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("benches", nargs="+")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--cpus", default="2-7")
    parser.add_argument("--lua", help="a Lua interpreter to run the short step's counterpart")
    args = parser.parse_args()

    load_before = os.getloadavg()
    rounds = {bench: [] for bench in args.benches}
    if args.lua:
        rounds[args.lua] = []
    for r in range(args.rounds):
        figures = {side: {} for side in rounds}
        for n in SIZES:
            for bench in args.benches:
                figures[bench].update(run(bench, args.repetitions, args.cpus, n))
            if args.lua:
                figures[args.lua].update(run_lua(args.lua, args.repetitions, args.cpus, n))
        for side in rounds:
            rounds[side].append(figures[side])
        print("round %d done" % (r + 1), file=sys.stderr)
    load_after = os.getloadavg()

    print("CPU ns per instance, median of %d repetitions, then median and minimum of %d rounds (cpus %s)"
          % (args.repetitions, args.rounds, args.cpus))
    print("load average before %.2f %.2f %.2f, after %.2f %.2f %.2f" % (load_before + load_after))
    for case in CASES + ["short step"]:
        for bench in rounds:
            keys = sorted(n for c, n in rounds[bench][0] if c == case)
            if not keys:
                continue
            for name, pick in (("median", statistics.median), ("minimum", min)):
                figures = [pick(run[(case, n)] for run in rounds[bench]) for n in keys]
                cells = "  ".join("%6d: %6.2f" % (n, m) for n, m in zip(keys, figures))
                print("%-22s %-40s %-7s %s  largest/smallest %.2f" % (case, bench, name, cells,
                                                                      figures[-1] / figures[0]))


if __name__ == "__main__":
    main()
