#!/usr/bin/env python3
"""The start-up of a trivial game, runner against runner (two builds, or more).

The games are the sprite scene of bench/sprite_scene_side_by_side.py with no
sprites, from quillstep_scene_gen: one that draws its first frame and ends in
the next step, and one that ends in its first step, before drawing. Each
build's quillstep_plain runs them with -noaudio -headless (no display needed:
SDL takes its off-screen video driver when none can be reached), the builds
alternating run by run, and each run is measured from the kernel's own
figures for the whole process (wait4): user + system CPU of all its threads,
its peak resident memory and its page faults.

Prints, per game, each build's median over the rounds and its ratio to the
first build's, the range of the rounds' ratios, and the load average before
and after. Run it on quiet, pinned cores, e.g.
    taskset -c 6,7 bench/trivial_game_side_by_side.py \\
        --build /path/to/old/build/release --build build/release

    bench/trivial_game_side_by_side.py --build DIR [--build DIR...] [--rounds 10]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

GAMES = [("first frame drawn, then the end", 1), ("ends in its first step", 0)]


def measure(command, cwd):
    """CPU seconds (user + system, all threads), peak resident KB and page faults of one run."""
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("%s failed with %d:\n%s" % (" ".join(command), code, errors[-2000:]))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss, usage.ru_minflt + usage.ru_majflt


def builds_and_generator(build_folders, generator_name):
    """The build folders made absolute, each holding quillstep_plain, and the
    last one's game generator of that name; ends the script when one is missing."""
    builds = [os.path.abspath(b) for b in build_folders]
    for build in builds:
        if not os.access(os.path.join(build, "quillstep_plain"), os.X_OK):
            sys.exit("no quillstep_plain in " + build)
    generator = os.path.join(builds[-1], generator_name)
    if not os.access(generator, os.X_OK):
        sys.exit("no %s in %s: build it (cmake --build %s --target %s)"
                 % (generator_name, builds[-1], builds[-1], generator_name))
    return builds, generator


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", required=True, help="a build folder holding quillstep_plain")
    parser.add_argument("--rounds", type=int, default=10)
    args = parser.parse_args()
    builds, generator = builds_and_generator(args.build, "quillstep_scene_gen")
    print("rounds=%d load average before %s" % (args.rounds, " ".join("%.2f" % x for x in os.getloadavg())))
    with tempfile.TemporaryDirectory() as folder:
        for name, frames in GAMES:
            game = os.path.join(folder, "scene_%d.win" % frames)
            subprocess.run([generator, game, "0", "32", str(frames)], check=True, stdout=subprocess.DEVNULL)
            runs = {build: [] for build in builds}
            for _ in range(args.rounds):
                for build in builds:
                    command = [os.path.join(build, "quillstep_plain"), "-noaudio", "-headless", "-game", game]
                    runs[build].append(measure(command, folder))
            print("\n%s\n| build | CPU | ratio | rounds' ratios | peak memory | page faults |" % name)
            print("|---|---|---|---|---|---|")
            base = runs[builds[0]]
            for build in builds:
                cpu = [r[0] for r in runs[build]]
                ratios = [r[0] / b[0] for r, b in zip(runs[build], base)]
                print("| %s | %.1f ms | %.2f | %.2f-%.2f | %.1f MB | %d |" % (
                    build, 1000 * statistics.median(cpu), statistics.median(cpu) / statistics.median(r[0] for r in base),
                    min(ratios), max(ratios), statistics.median(r[1] for r in runs[build]) / 1024,
                    statistics.median(r[2] for r in runs[build])))
    print("\nload average after %s" % " ".join("%.2f" % x for x in os.getloadavg()))


if __name__ == "__main__":
    main()
