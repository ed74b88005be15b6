#!/usr/bin/env python3
"""What a game's steps cost on a disk that holds its renames, or its syncs
and renames, 3 s of every 4, as a network or removable disk may:
tests/programs/HeldDisk.cpp (qs_held_disk, a FUSE layer over a folder that
lists names without their types; the kernel keeps the folder's lock while
a rename there waits, and the layer answers nothing about a name a rename
moves meanwhile).

Each round mounts the layer over a fresh folder, starts to hold (3 s held,
1 s answered, again and again) and runs at once, with the save area on the
layer, the changing games of quillstep_saving_gen and their twin, which
changes no file: one saves one name every step (save), one saves 50 names
in turn (turn), one saves the next slot, deletes the one before and lists
its folder every step (list). Each runs at 60 steps a second for the given
seconds and then says how many steps it ran and its longest step.

Prints, per round and changing game, its steps and longest step beside the
twin's, the ratio of its steps to the twin's (1.00: the disk's holds cost
the game nothing) and how much longer its longest step was, then the worst
of the rounds and the load average before and after.

    bench/steps_on_held_disk.py --build DIR [--seconds 20] [--rounds 3]
        [--holds rename,both] [--changes save,turn,list] [--folder PATH]

DIR holds quillstep_plain, quillstep_saving_gen and tests/qs_held_disk. Runs
as root (it mounts), in a folder under PATH (default: /dev/shm).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading

from held_disk_mount import built, mount, unmount


def hold_in_turn(hold, text, stop):
    """Holds 3 s of every 4 until stop is set; the hold is lifted at the end."""
    while not stop.is_set():
        with open(hold, "w") as f:
            f.write(text)
        if stop.wait(3):
            break
        os.remove(hold)
        stop.wait(1)
    if os.path.exists(hold):
        os.remove(hold)


def run_round(build, games, folder, hold_kind, seconds):
    """Each game's steps and longest step in microseconds, by change."""
    disk, save, hold = (os.path.join(folder, name) for name in ("disk", "save", "hold"))
    os.makedirs(disk)
    os.makedirs(save)
    daemon = mount(build, disk, save, hold)
    stop = threading.Event()
    holder = threading.Thread(target=hold_in_turn, args=(hold, "rename" if hold_kind == "rename" else "", stop))
    processes = {}
    try:
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null",
                   LP_NUM_THREADS="0", XDG_DATA_HOME=save)
        holder.start()
        for change, game in games.items():
            processes[change] = subprocess.Popen(
                [os.path.join(build, "quillstep_plain"), "-noaudio", "-game", game], cwd=folder, env=env,
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        results = {}
        for change, process in processes.items():
            output, _ = process.communicate(timeout=seconds * 20 + 120)
            found = re.search(r"steps (\d+) longest (\d+)", output)
            if process.returncode != 0 or not found:
                sys.exit("%s ended with %d:\n%s" % (change, process.returncode, output[-2000:]))
            results[change] = (int(found.group(1)), int(found.group(2)))
        return results
    finally:
        stop.set()
        if holder.is_alive():
            holder.join()
        for process in processes.values():
            if process.poll() is None:
                process.kill()
                process.wait()
        unmount(save, daemon)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--holds", default="rename,both")
    parser.add_argument("--changes", default="save,turn,list")
    parser.add_argument("--folder", default="/dev/shm")
    args = parser.parse_args()
    build = built(args.build)
    changes = args.changes.split(",")
    print("seconds=%d rounds=%d load average before %s" % (
        args.seconds, args.rounds, " ".join("%.2f" % x for x in os.getloadavg())))
    print("\n| hold | round | game | steps | twin's | ratio | longest ms | twin's | longer by ms |")
    print("|---|---|---|---|---|---|---|---|---|")
    worst = {}
    with tempfile.TemporaryDirectory(dir=os.path.abspath(args.folder)) as folder:
        games = {}
        for change in ["0"] + changes:
            games[change] = os.path.join(folder, "%s.win" % change)
            subprocess.run([os.path.join(build, "quillstep_saving_gen"), games[change], change, str(args.seconds)],
                           check=True)
        for kind in args.holds.split(","):
            for round_ in range(1, args.rounds + 1):
                with tempfile.TemporaryDirectory(dir=folder) as place:
                    results = run_round(build, games, place, kind, args.seconds)
                twin_steps, twin_longest = results["0"]
                for change in changes:
                    steps, longest = results[change]
                    ratio, longer = steps / twin_steps, (longest - twin_longest) / 1000
                    print("| %s | %d | %s | %d | %d | %.2f | %.1f | %.1f | %.1f |" % (
                        kind, round_, change, steps, twin_steps, ratio, longest / 1000, twin_longest / 1000, longer))
                    low, high = worst.get((kind, change), (ratio, longer))
                    worst[(kind, change)] = (min(low, ratio), max(high, longer))
    print()
    for (kind, change), (ratio, longer) in worst.items():
        print("%s held, %s: lowest ratio %.2f, longest step at most %.1f ms longer than the twin's" % (
            kind, change, ratio, longer))
    print("load average after %s" % " ".join("%.2f" % x for x in os.getloadavg()))


if __name__ == "__main__":
    main()
