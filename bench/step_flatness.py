#!/usr/bin/env python3
"""The frame step's cost per instance against the room's size, builds side by side.

Runs BM_DoAStep_StepEvents, BM_DoAStep_ShortStepBytecode (the short step
event of scripts/bench_vm.sh, in bytecode) and BM_WalkRecords (the bare walk
over the records), each where the build has it, of each given
quillstep_bench in turn, round after round, so that the load of a shared
machine falls on every build alike.
Prints, per build and room size, the CPU time per instance (median of the
benchmark's repetitions, then median of the rounds), the ratio of the largest
room to the smallest, and the load average before and after.

    bench/step_flatness.py [--rounds N] [--repetitions N] [--cpus 2-7] BENCH [BENCH...]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

CASES = ["BM_DoAStep_StepEvents", "BM_DoAStep_ShortStepBytecode", "BM_WalkRecords"]


def run(bench, repetitions, cpus):
    """{(case, n): CPU ns per instance} for one run of bench."""
    command = ["taskset", "-c", cpus, bench, "--benchmark_filter=^(%s)/" % "|".join(CASES),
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
    args = parser.parse_args()

    load_before = os.getloadavg()
    rounds = {bench: [] for bench in args.benches}
    for r in range(args.rounds):
        for bench in args.benches:
            rounds[bench].append(run(bench, args.repetitions, args.cpus))
            print("round %d: %s done" % (r + 1, bench), file=sys.stderr)
    load_after = os.getloadavg()

    print("CPU ns per instance, median of %d repetitions, median of %d rounds (cpus %s)"
          % (args.repetitions, args.rounds, args.cpus))
    print("load average before %.2f %.2f %.2f, after %.2f %.2f %.2f" % (load_before + load_after))
    for case in CASES:
        for bench in args.benches:
            keys = sorted(n for c, n in rounds[bench][0] if c == case)
            if not keys:
                continue
            medians = [statistics.median(run[(case, n)] for run in rounds[bench]) for n in keys]
            cells = "  ".join("%6d: %6.2f" % (n, m) for n, m in zip(keys, medians))
            print("%-22s %-40s %s  largest/smallest %.2f" % (case, bench, cells, medians[-1] / medians[0]))


if __name__ == "__main__":
    main()
