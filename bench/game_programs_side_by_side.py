#!/usr/bin/env python3
"""Game files of the interpreter's programs against Lua, whole processes side by side.

Each program of tools/programs/GamePrograms.h is written by quillstep_program_gen
as a game file whose room creation code runs it, as a compiler writes it
(locals, int constants, the loop's count and test), once with its count N and
once with N = 0; each build's quillstep_plain runs both headless
(-noaudio -headless). The same program runs in lua5.4 (and `luajit -joff` when
installed), with N and with 0:

    local_sum      var s = 0, i = 0; while (i < N) { s = s + i; i = i + 1 }
    sqrt           the same with s = s + sqrt(i)
    string_length  the same with s = string_length(string(i))
    fib            s = fib(27), N times, fib a script calling itself twice

Every run is timed by the kernel's figures for the whole process (wait4: user
+ system CPU of all its threads). A side's work in a round is its N run less
its N = 0 run of that round, so that start-up, loading and ending are taken
out of both sides alike: cold against cold, each run a fresh process. The
sides alternate run by run within each round. Each run's result (shown by the
game, printed by Lua) must be the same on every side.

Prints, per program, each side's median over the rounds of the work (ns a
pass of the loop, ms a fib(27) for fib), its ratio to lua5.4, and the range
of the rounds' ratios (the same rounds). Pin it to one quiet core:
    taskset -c 3 bench/game_programs_side_by_side.py --build build/release \\
        [--build other/build/release] [--rounds 5] [--programs local_sum,fib]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from trivial_game_side_by_side import builds_and_generator

PROGRAMS = {
    # name: (default N, Lua program with {n}, unit of work, nanoseconds a unit is shown in)
    "local_sum": (100000000, "local s, i = 0, 0 while i < {n} do s = s + i i = i + 1 end print(s)",
                  "ns a pass", 1),
    "sqrt": (50000000, "local s, i = 0, 0 while i < {n} do s = s + math.sqrt(i) i = i + 1 end print(s)",
             "ns a pass", 1),
    "string_length": (10000000,
                      "local s, i = 0, 0 while i < {n} do s = string.len(tostring(i)) i = i + 1 end print(s)",
                      "ns a pass", 1),
    "fib": (50, "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
                "local s, k = 0, 0 while k < {n} do s = fib(27) k = k + 1 end print(s)", "ms a fib(27)", 1e6),
}


def run(command, cwd):
    """CPU seconds (user + system, all threads) of one run and its standard output."""
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = process.stdout.read(), process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.stdout.close()
    process.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("%s failed with %d:\n%s" % (" ".join(command), code, err.decode(errors="replace")[-2000:]))
    return usage.ru_utime + usage.ru_stime, out.decode(errors="replace")


class Side:
    def __init__(self, name, lua=None, build=None):
        self.name, self.lua, self.build = name, lua, build
        self.work = {}  # program: [seconds a round]

    def run(self, program, n, folder):
        """CPU seconds of one run with count n, and the result it showed."""
        if self.lua:
            seconds, out = run(self.lua + ["-e", PROGRAMS[program][1].format(n=n)], folder)
            return seconds, out.strip().splitlines()[-1]
        log = os.path.join(folder, "out.log")
        if os.path.exists(log):
            os.remove(log)
        game = os.path.join(folder, "%s_%d.win" % (program, n))
        seconds, _ = run([os.path.join(self.build, "quillstep_plain"), "-noaudio", "-headless", "-game", game,
                          "-output", log], folder)
        with open(log, errors="replace") as f:
            return seconds, f.read().strip().splitlines()[-1]


def same(a, b):
    try:
        x, y = float(a), float(b)
    except ValueError:
        return a == b
    return abs(x - y) <= 1e-9 * max(abs(x), abs(y), 1.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", required=True, help="a build folder holding quillstep_plain")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--programs", default=",".join(PROGRAMS))
    parser.add_argument("--count", action="append", default=[], metavar="PROGRAM=N", help="another N for a program")
    args = parser.parse_args()
    builds, generator = builds_and_generator(args.build, "quillstep_program_gen")
    if not shutil.which("lua5.4"):
        sys.exit("lua5.4 is not installed (apt-get install lua5.4)")
    programs = [p for p in args.programs.split(",") if p]
    counts = {p: PROGRAMS[p][0] for p in PROGRAMS}
    for given in args.count:
        name, _, n = given.partition("=")
        counts[name] = int(n)
    sides = [Side(os.path.relpath(b), build=b) for b in builds]
    sides.append(Side("lua5.4", ["lua5.4"]))
    if shutil.which("luajit"):
        sides.append(Side("luajit -joff", ["luajit", "-joff"]))
    print("rounds=%d load average before %s" % (args.rounds, " ".join("%.2f" % x for x in os.getloadavg())))
    with tempfile.TemporaryDirectory() as folder:
        for program in programs:
            for n in (counts[program], 0):
                subprocess.run([generator, os.path.join(folder, "%s_%d.win" % (program, n)), program, str(n)],
                               check=True)
        for _ in range(args.rounds):
            for program in programs:
                results = {}
                for side in sides:
                    full, shown = side.run(program, counts[program], folder)
                    empty, _ = side.run(program, 0, folder)
                    side.work.setdefault(program, []).append(full - empty)
                    results[side.name] = shown
                first = results[sides[0].name]
                if not all(same(first, r) for r in results.values()):
                    sys.exit("%s: the sides disagree: %s" % (program, results))
    lua = sides[len(builds)]
    for program in programs:
        unit, scale = PROGRAMS[program][2], PROGRAMS[program][3]
        n = max(counts[program], 1)
        print("\n%s, N = %d (%s; whole process less its N = 0 run)" % (program, counts[program], unit))
        print("| side | work (median) | per unit | ratio to lua5.4 | rounds' ratios |")
        print("|---|---|---|---|---|")
        for side in sides:
            work = side.work[program]
            ratios = [w / l for w, l in zip(work, lua.work[program])]
            median = statistics.median(work)
            print("| %s | %.1f ms | %.2f | %.2f | %.2f-%.2f |" % (
                side.name, 1000 * median, median * 1e9 / n / scale, median / statistics.median(lua.work[program]),
                min(ratios), max(ratios)))
    print("\nload average after %s" % " ".join("%.2f" % x for x in os.getloadavg()))


if __name__ == "__main__":
    main()
