#!/usr/bin/env python3
"""How the cost of everyday data work grows with the data, builds side by side.

Each row of tools/scaling (quillstep_scaling_gen --rows lists them) is written
as a game file that does the work at n, 4n and 16n in one process, each size
--repeat times in a row, timing the work alone with get_timer and showing
what it gave. Each given build's quillstep_plain runs every game headless,
round after round, the builds in turn, so that the load of a shared machine
falls on every build alike.

Prints, per row and build, the least time of the rounds and repeats at each
size (a busy machine only ever adds time) and the ratio 16n / 4n: work that
grows in step with the data takes about 4 times as long for 4 times the data;
a ratio near 16 is a cost that grows with the square of the data. Every build
must show the same results (a row whose results differ is marked, and the
exit status is 1); with --limit, so is a ratio of the last build above it.

With --instructions, each game also runs once under valgrind's callgrind,
which counts the instructions of the work at each size: a count the load of
the machine cannot change, so that a ratio of times that is noise can be
told from one that is real (the limit then holds the ratio of the counts, as
the times of a loaded machine say little: there, each page of memory the
kernel hands out anew can cost tens of microseconds, which a size whose data
first outgrows what the process held before pays in time alone). Pin it to
quiet cores:

    bench/scaling.py --gen build/asan/quillstep_scaling_gen --build build/release \\
        [--build other/build/release] [--rounds 3] [--repeat 3] [--rows array_store,ds_list_sort] \\
        [--cpus 2,3] [--limit 6] [--instructions]
"""
import argparse
import os
import subprocess
import sys
import tempfile


def rows_of(gen):
    """[(name, mode, first size)] of the generator."""
    out = subprocess.run([gen, "--rows"], check=True, capture_output=True, text=True).stdout
    return [(name, mode, int(size)) for name, mode, size in (line.split() for line in out.splitlines())]


def runner_command(runner, game, log, prefix):
    command = prefix + [runner, "-noaudio", "-headless", "-game", game, "-output", log]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null",
               LP_NUM_THREADS="0")
    return command, env


def run(command, env, folder):
    done = subprocess.run(command, cwd=folder, env=env, capture_output=True, timeout=7200)
    if done.returncode != 0:
        sys.exit("%s failed with %d:\n%s" % (" ".join(command), done.returncode,
                                            done.stderr.decode(errors="replace")[-2000:]))


def run_game(runner, game, folder, cpus):
    """{size: (least microseconds, result)} of one run of game."""
    log = os.path.join(folder, "out.log")
    if os.path.exists(log):
        os.remove(log)
    run(*runner_command(runner, game, log, [] if not cpus else ["taskset", "-c", cpus]), folder)
    times, results = {}, {}
    with open(log, errors="replace") as f:
        for line in f:
            words = line.split(" ", 2)
            if len(words) == 3 and words[0] == "time":
                times.setdefault(int(words[1]), []).append(float(words[2]))
            elif len(words) == 3 and words[0] == "result":
                results[int(words[1])] = words[2].rstrip("\n")
    return {size: (min(times[size]), results.get(size)) for size in times}


def count_instructions(runner, game, folder, sizes):
    """[instructions of the work at each size] of one run of game, which does each size once.

    Callgrind writes its counts so far, and starts counting anew, before each
    call of get_timer: the game calls it before and after the work of each
    size, so the count the second, fourth, ... write holds is that work's.
    """
    for name in os.listdir(folder):
        if name.startswith("callgrind."):
            os.remove(os.path.join(folder, name))
    out = os.path.join(folder, "callgrind.out")
    run(*runner_command(runner, game, os.path.join(folder, "out.log"), [
        "valgrind", "--tool=callgrind", "--dump-before=*F_GetTimer*", "--dump-instr=no", "--dump-line=no",
        "--callgrind-out-file=" + out]), folder)
    counts = []
    for part in range(2, 2 * len(sizes) + 1, 2):
        with open("%s.%d" % (out, part)) as f:
            counts.append(next(int(line.split()[1]) for line in f if line.startswith(("summary:", "totals:"))))
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gen", required=True, help="quillstep_scaling_gen")
    parser.add_argument("--build", action="append", required=True, help="a build folder holding quillstep_plain")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--repeat", type=int, default=3, help="times each size runs in a process")
    parser.add_argument("--rows", help="the rows to run, comma-separated (all by default)")
    parser.add_argument("--cpus", help="run the games on these cores (taskset -c)")
    parser.add_argument("--limit", type=float, help="the highest 16n / 4n allowed for the last build")
    parser.add_argument("--instructions", action="store_true",
                        help="count the work's instructions too (valgrind's callgrind)")
    args = parser.parse_args()

    rows = rows_of(args.gen)
    if args.rows:
        wanted = args.rows.split(",")
        unknown = set(wanted) - {name for name, _, _ in rows}
        if unknown:
            sys.exit("no rows %s" % ", ".join(sorted(unknown)))
        rows = [row for row in rows if row[0] in wanted]
    runners = [os.path.abspath(os.path.join(build, "quillstep_plain")) for build in args.build]
    failed = False
    print("%-18s %-6s %-28s %-30s %7s  %-26s %7s  %s" % (
        "row", "mode", "build", "ms at n, 4n, 16n", "16n/4n", "M instructions" if args.instructions else "",
        "16n/4n" if args.instructions else "", "n"))
    with tempfile.TemporaryDirectory() as folder:
        for name, mode, n in rows:
            sizes = [n, 4 * n, 16 * n]
            game = os.path.join(folder, name + ".win")
            subprocess.run([args.gen, game, name] + [str(s) for s in sizes for _ in range(args.repeat)], check=True)
            best = [{} for _ in runners]
            shown = [None for _ in runners]
            for _ in range(args.rounds):
                for b, runner in enumerate(runners):
                    outcome = run_game(runner, game, folder, args.cpus)
                    for size in sizes:
                        micros, result = outcome[size]
                        best[b][size] = min(best[b].get(size, micros), micros)
                    shown[b] = [outcome[size][1] for size in sizes]
            counts = [None for _ in runners]
            if args.instructions:
                once = os.path.join(folder, name + "-once.win")
                subprocess.run([args.gen, once, name] + [str(s) for s in sizes], check=True)
                counts = [count_instructions(runner, once, folder, sizes) for runner in runners]
            same = all(s == shown[0] for s in shown)
            for b, build in enumerate(args.build):
                times = [best[b][size] / 1000 for size in sizes]
                ratio = best[b][sizes[2]] / max(best[b][sizes[1]], 1.0)
                counted = ""
                held = ratio
                if counts[b]:
                    held = counts[b][2] / max(counts[b][1], 1)
                    counted = "%-26s %7.1f" % (" -> ".join("%.1f" % (c / 1e6) for c in counts[b]), held)
                over = args.limit is not None and b == len(runners) - 1 and held > args.limit
                failed |= over
                print("%-18s %-6s %-28s %-30s %7.1f  %-34s  %d%s%s" % (
                    name, mode, build[-28:], " -> ".join("%.1f" % t for t in times), ratio, counted, n,
                    "" if same else "  RESULTS DIFFER: %s" % shown[b], "  ABOVE LIMIT" if over else ""))
            failed |= not same
            sys.stdout.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
