#!/usr/bin/env python3
"""How long a game's listing of a folder takes while the disk holds the sync,
or the rename, of a save the game made there, as a network or removable disk
may: tests/programs/HeldDisk.cpp (qs_held_disk, a FUSE layer over a folder
that lists names without their types;
the kernel keeps the folder's lock while a rename there waits, so that a
lookup there of a name not cached waits with it).

Each run mounts the layer over a fresh folder and runs quillstep_saving_gen's
held game with the build's quillstep_plain (SDL's dummy video driver, no
sound). Once the game runs, another program puts m/a.txt, m/b.txt and m/c.txt
beside the layer (the kernel has looked none of them up), and the game is
asked to save m/h.txt; once the layer holds that save's sync (or rename), the
game is asked to list m/*.txt and says how long the listing took. The hold
is lifted once the game has said it, or after --hold-ms; a listing that waits
for the disk so takes the whole hold. Prints each run's listing time in
milliseconds, and per kind of hold the median and the longest.

    bench/listing_on_held_disk.py --build DIR [--runs 5] [--hold-ms 3000]
        [--holds sync,rename] [--folder PATH]

DIR holds quillstep_plain, quillstep_saving_gen and tests/qs_held_disk. Runs
as root (it mounts), in a folder under PATH (default: /dev/shm).
"""
import argparse
import os
import queue
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from held_disk_mount import await_true, built, mount, unmount


def lines_of(process):
    """A queue that gets each line of the process's output, then None."""
    lines = queue.Queue()

    def read():
        for line in process.stdout:
            lines.put(line)
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()
    return lines


def run_once(build, game, folder, hold_kind, hold_ms):
    """The milliseconds of the game's listing, and whether it came only once the hold was lifted at its bound."""
    disk, save, hold, log = (os.path.join(folder, name) for name in ("disk", "save", "hold", "held.log"))
    area = os.path.join(disk, "Changing_held", "m")
    os.makedirs(area)
    os.makedirs(save)
    with open(hold, "w") as f:
        f.write(hold_kind)
    daemon = mount(build, disk, save, hold, log)
    game_process = None
    try:
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null",
                   LP_NUM_THREADS="0", XDG_DATA_HOME=save)
        game_process = subprocess.Popen([os.path.join(build, "quillstep_plain"), "-noaudio", "-game", game],
                                        cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True)
        lines = lines_of(game_process)
        output = ""
        while "ready" not in output:
            line = lines.get(timeout=120)
            if line is None:
                sys.exit("the game ended before it was ready:\n%s" % output[-2000:])
            output += line
        for name in ("a.txt", "b.txt", "c.txt"):
            with open(os.path.join(area, name), "w") as f:
                f.write(name)
        open(os.path.join(save, "Changing_held", "s"), "w").close()
        held = re.compile(r"^held %s /Changing_held/m" % hold_kind, re.M)
        await_true(lambda: os.path.exists(log) and held.search(open(log).read()), "the hold")
        open(os.path.join(save, "Changing_held", "go"), "w").close()
        asked = time.monotonic()
        listing, lifted, bound = None, False, False
        while True:
            try:
                line = lines.get(timeout=0.005)
            except queue.Empty:
                if not lifted and time.monotonic() - asked > hold_ms / 1000:
                    os.remove(hold)
                    lifted = bound = True
                continue
            if line is None:
                break
            output += line
            found = re.search(r"^listing (\d+) ", line)
            if found:
                listing = int(found.group(1)) / 1000
                if not lifted:
                    os.remove(hold)
                    lifted = True
        if game_process.wait(timeout=120) != 0 or listing is None:
            sys.exit("the game ended with %d:\n%s" % (game_process.returncode, output[-2000:]))
        return listing, bound
    finally:
        if os.path.exists(hold):
            os.remove(hold)
        if game_process and game_process.poll() is None:
            game_process.kill()
            game_process.wait()
        unmount(save, daemon)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--hold-ms", type=int, default=3000)
    parser.add_argument("--holds", default="sync,rename")
    parser.add_argument("--folder", default="/dev/shm")
    args = parser.parse_args()
    build = built(args.build)
    print("runs=%d hold=%d ms load average before %s" % (
        args.runs, args.hold_ms, " ".join("%.2f" % x for x in os.getloadavg())))
    print("\n| hold | run | listing | came only once the hold was lifted |")
    print("|---|---|---|---|")
    with tempfile.TemporaryDirectory(dir=os.path.abspath(args.folder)) as folder:
        game = os.path.join(folder, "held.win")
        subprocess.run([os.path.join(build, "quillstep_saving_gen"), game, "held", "1"], check=True)
        times = {}
        for kind in args.holds.split(","):
            times[kind] = []
            for run in range(1, args.runs + 1):
                with tempfile.TemporaryDirectory(dir=folder) as place:
                    listing, whole = run_once(build, game, place, kind, args.hold_ms)
                times[kind].append(listing)
                print("| %s | %d | %.1f ms | %s |" % (kind, run, listing, "yes" if whole else "no"))
    for kind, listed in times.items():
        print("\n%s held: median listing %.1f ms, longest %.1f ms" % (kind, statistics.median(listed), max(listed)))
    print("load average after %s" % " ".join("%.2f" % x for x in os.getloadavg()))


if __name__ == "__main__":
    main()
