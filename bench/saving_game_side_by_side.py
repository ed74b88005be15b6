#!/usr/bin/env python3
"""Games that change a file every step against their twin that does not, side
by side beside another program writing gigabytes to the same disk: one saves
a small file, one saves the next slot and deletes the one before (delete),
one renames a file (rename), one deletes as delete does and lists its folder
(list), one saves, renames and deletes in two folders (folders), one makes a
folder, saves into it and destroys the folder of the step before (dirs).

The games (quillstep_saving_gen) run at 60 steps a second for the given
seconds and then say how many steps they ran and the longest time between two
of their steps. Each round starts a loop of dd writing the given gigabytes
into the folder of the save area and syncing them (conv=fsync), again and
again, waits until it has written 64 MB, then runs the changing games and
their twin at once with the build's quillstep_plain (SDL's dummy video
driver, no sound); the loop is ended and its file removed when the games are
over. A quiet round (no dd) comes first, as the yardstick.

Prints, per round and changing game, its steps, steps a second and longest
step beside the twin's, and the ratio of its step rate to the twin's (1.00:
the change costs the frame rate nothing), then the medians of the busy
rounds and the load average before and after.

    bench/saving_game_side_by_side.py --build DIR [--seconds 20] [--rounds 3]
        [--gigabytes 4] [--folder PATH] [--changes save,delete,rename,list,folders,dirs]

The folder (default: the current one) must lie on the disk to measure, with
room for the dd's file.
"""
import argparse
import os
import re
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def run_games(runner, games, folder, seconds):
    """{name: (steps a second, longest step in ms)} of the games run at once."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null",
               LP_NUM_THREADS="0", XDG_DATA_HOME=os.path.join(folder, "save"))
    processes = {}
    for name, game in games.items():
        command = [runner, "-noaudio", "-game", game]
        processes[name] = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.PIPE,
                                           stderr=subprocess.STDOUT, text=True)
    results = {}
    for name, process in processes.items():
        output, _ = process.communicate(timeout=seconds * 20 + 120)
        found = re.search(r"steps (\d+) longest (\d+)", output)
        if process.returncode != 0 or not found:
            sys.exit("%s ended with %d:\n%s" % (name, process.returncode, output[-2000:]))
        results[name] = (int(found.group(1)) / seconds, int(found.group(2)) / 1000)
    return results


class Writer:
    """dd writing and syncing gigabytes into folder, again and again for as long as it lives, under way once started."""

    def __init__(self, folder, gigabytes):
        self.file = os.path.join(folder, "busy.fill")
        loop = "while :; do dd if=/dev/zero of=%s bs=1M count=%d conv=fsync 2>/dev/null; done" % (
            shlex.quote(self.file), gigabytes * 1024)
        self.process = subprocess.Popen(["sh", "-c", loop], start_new_session=True)
        for _ in range(500):
            if os.path.exists(self.file) and os.path.getsize(self.file) >= 64 << 20:
                break
            time.sleep(0.01)

    def close(self):
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        os.remove(self.file)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a build folder holding quillstep_plain and quillstep_saving_gen")
    parser.add_argument("--runner", help="the runner to measure (default: the build's quillstep_plain)")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--gigabytes", type=int, default=4)
    parser.add_argument("--folder", default=".")
    parser.add_argument("--changes", default="save,delete,rename,list", help="the changing games to run")
    args = parser.parse_args()
    changes = args.changes.split(",")
    build = os.path.abspath(args.build)
    runner = os.path.abspath(args.runner) if args.runner else os.path.join(build, "quillstep_plain")
    for tool in ("quillstep_plain", "quillstep_saving_gen"):
        if not os.access(os.path.join(build, tool), os.X_OK):
            sys.exit("no %s in %s: build it (cmake --build %s --target %s)" % (tool, build, build, tool))
    free = shutil.disk_usage(args.folder).free
    if free < (args.gigabytes + 1) << 30:
        sys.exit("%s has %.1f GB free: too little for a dd of %d GB" % (args.folder, free / (1 << 30), args.gigabytes))
    print("seconds=%d rounds=%d gigabytes=%d load average before %s" % (
        args.seconds, args.rounds, args.gigabytes, " ".join("%.2f" % x for x in os.getloadavg())))
    print("\n| round | game | steps | twin: steps | steps/s | twin: steps/s | ratio | longest step |"
          " twin: longest step |")
    print("|---|---|---|---|---|---|---|---|---|")
    busy = {change: [] for change in changes}
    # Absolute: the games run with the folder as their current one.
    with tempfile.TemporaryDirectory(dir=os.path.abspath(args.folder)) as folder:
        games = {}
        for name in changes + ["0"]:
            games[name] = os.path.join(folder, name + ".win")
            subprocess.run([os.path.join(build, "quillstep_saving_gen"), games[name], name, str(args.seconds)],
                           check=True)
        for round_number in range(args.rounds + 1):
            writer = Writer(folder, args.gigabytes) if round_number > 0 else None
            try:
                result = run_games(runner, games, folder, args.seconds)
            finally:
                if writer:
                    writer.close()
            twin = result["0"]
            for change in changes:
                ratio = result[change][0] / twin[0]
                if writer:
                    busy[change].append((ratio, result[change][1], twin[1]))
                print("| %s | %s | %d | %d | %.1f | %.1f | %.2f | %.0f ms | %.0f ms |" % (
                    "beside dd %d" % round_number if writer else "quiet", change,
                    round(result[change][0] * args.seconds), round(twin[0] * args.seconds), result[change][0],
                    twin[0], ratio, result[change][1], twin[1]))
    for change in changes:
        if busy[change]:
            print("\nbeside dd, %s, medians: ratio %.2f, longest step %.0f ms, %.0f ms twin; worst: ratio %.2f, "
                  "longest step %.0f ms" % (
                      change, statistics.median(b[0] for b in busy[change]),
                      statistics.median(b[1] for b in busy[change]), statistics.median(b[2] for b in busy[change]),
                      min(b[0] for b in busy[change]), max(b[1] for b in busy[change])))
    print("load average after %s" % " ".join("%.2f" % x for x in os.getloadavg()))


if __name__ == "__main__":
    main()
