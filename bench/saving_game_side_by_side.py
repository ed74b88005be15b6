#!/usr/bin/env python3
"""Games that change a file every step against their twin that does not, side
by side beside another program writing gigabytes to the same disk: one saves
a small file, one saves the next slot and deletes the one before (delete),
one renames a file (rename), one deletes as delete does and lists its folder
(list), one saves, renames and deletes in two folders (folders), one makes a
folder, saves into it and destroys the folder of the step before (dirs), one
makes 4 saves, 1 rename from one folder into another and 3 deletes a step,
changing folder 5 times (across).

The games (quillstep_saving_gen) run at 60 steps a second for the given
seconds and then say how many steps they ran, the longest time between two
of their steps and how long they ran (past the seconds when a step ran long:
a game's steps a second are its steps over its own time). Each round starts
a loop of dd writing the given gigabytes into the folder of the save area
and syncing them (conv=fsync), again and again, waits until it has written
64 MB, then runs the changing games and their twin at once with the build's
quillstep_plain (SDL's dummy video driver, no sound, a save area and a
state folder of their own on the disk measured); the loop is ended and its
file removed once every game has said its steps. A quiet round (no dd)
comes first, as the yardstick. With --against, another runner (another
build's quillstep_plain) runs the same game files in every round too, each
runner with its own twin and its own dd loop, one after the other, the
first of the two taking turns.

Prints, per round, runner and changing game, its steps, steps a second and
longest step beside the twin's, the ratio of its step rate to the twin's
(1.00: the change costs the frame rate nothing), the changes a second that
reached their names in that time (the game's changes a step times the last
step whose file is at its name on the disk as the game says its steps,
over its time) and how long the game's end then waited for the rest;
then the medians of the busy rounds and the load average before and after.

With --syncs S, each runner then runs the changing games for S seconds more,
quiet and beside dd, each under strace, and prints the syncs they made
(fsync, fdatasync, sync_file_range, syncfs and sync calls, counted, not
timed): in all, of folders, of files, of the whole disk, on the game's own
thread (syncs its steps wait for), the passes of the thread that makes the
most changes (renames, deletes, folders made or removed) besides the game's
thread, the syncs not on the game's thread a pass, and the syncs a step. A
pass ends where that thread, after a rename or a delete, waits (a futex
wait), starts a thread or syncs a save's temporary
(.<name>.<process id>-<random>.qssave).

    bench/saving_game_side_by_side.py --build DIR [--seconds 20] [--rounds 3]
        [--gigabytes 4] [--folder PATH] [--changes save,delete,rename,list,folders,dirs,across]
        [--runner FILE] [--against FILE] [--names NAME,NAME] [--syncs SECONDS]

The folder (default: the current one) must lie on the disk to measure, with
room for the dd's file, and outside the temporary-files folder (/tmp), in
which the runner keeps no journal of its saves. Run it pinned to the cores to measure on, which the
games, dd and strace then share (taskset -c 2,3 bench/...).
"""
import argparse
import collections
import os
import re
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# The changes a step of each game makes, the name (relative to its save area)
# whose number tells the last step whose changes are at their names, and
# whether the number is the file's text rather than in its name.
PROGRESS = {
    "1": (1, r"step\.txt", True),
    "save": (1, r"step\.txt", True),
    "turn": (1, r"t\d+\.txt", True),
    "delete": (2, r"s(\d+)\.txt", False),
    "list": (2, r"s(\d+)\.txt", False),
    "rename": (1, r"r(\d+)\.txt", False),
    "folders": (5, r"p/s(\d+)\.txt", False),
    "dirs": (3, r"d(\d+)\.txt/f\.txt", False),
    "across": (8, r"p/s(\d+)\.txt", False),
}

SYNCS = ("fsync", "fdatasync", "sync_file_range", "syncfs", "sync")
# Changes of names: those that put a change at its name (renames, deletes),
# and those that only prepare one (a folder or a second name made).
APPLIED = ("rename", "renameat", "renameat2", "unlink", "unlinkat", "rmdir")
CHANGES = APPLIED + ("mkdir", "mkdirat", "link", "linkat")
TRACED = SYNCS + CHANGES + ("execve", "open", "openat", "futex", "clone", "clone3")


def game_name(change):
    return "Twin" if change == "0" else "Changing_" + change


def landed_step(area, change):
    """The last step whose file the disk holds at its name in the save area (0: none)."""
    pattern, in_text = re.compile(PROGRESS[change][1]), PROGRESS[change][2]
    last = 0
    for folder, _, files in os.walk(area):
        for name in files:
            path = os.path.join(folder, name)
            found = pattern.fullmatch(os.path.relpath(path, area))
            if not found:
                continue
            try:
                number = open(path).read().strip() if in_text else found.group(1)
                last = max(last, int(number))
            except (OSError, ValueError):
                pass  # gone, or being replaced, meanwhile
    return last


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
        if self.process is None:
            return
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        self.process = None
        if os.path.exists(self.file):
            os.remove(self.file)


class Run:
    """Games run at once (each command's last argument is its game file), each watched for its line of steps."""

    def __init__(self, commands, save, env):
        self.save = save
        self.said = {}
        self.lock = threading.Lock()
        self.all_said = threading.Event()
        self.processes = {}
        self.readers = []
        self.output = {}
        for name, command in commands.items():
            self.processes[name] = subprocess.Popen(command, cwd=os.path.dirname(save), env=env,
                                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            self.output[name] = []
            reader = threading.Thread(target=self.read, args=(name,))
            reader.start()
            self.readers.append(reader)

    def read(self, name):
        process = self.processes[name]
        for line in process.stdout:
            self.output[name].append(line)
            found = re.search(r"steps (\d+) longest (\d+)(?: over (\d+))?", line)
            if found and name not in self.said:
                landed = landed_step(os.path.join(self.save, game_name(name)), name) if name in PROGRESS else 0
                over = int(found.group(3)) / 1e6 if found.group(3) else None
                self.note(name, (int(found.group(1)), int(found.group(2)), landed, time.monotonic(), over))
        self.note(name, None)

    def note(self, name, said):
        with self.lock:
            self.said.setdefault(name, said)
            if len(self.said) == len(self.processes):
                self.all_said.set()

    def wait(self, seconds):
        """{name: (steps, longest step in µs, last step at its name, seconds the end waited, seconds it ran)}."""
        results = {}
        deadline = time.monotonic() + seconds * 20 + 120
        for name, process in self.processes.items():
            try:
                process.wait(timeout=max(1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                for other in self.processes.values():
                    other.kill()
                sys.exit("%s did not end in time" % name)
        ended = time.monotonic()
        for reader in self.readers:
            reader.join()
        for name, process in self.processes.items():
            said = self.said.get(name)
            if process.returncode != 0 or not said:
                sys.exit("%s ended with %d:\n%s" % (name, process.returncode, "".join(self.output[name])[-2000:]))
            results[name] = (said[0], said[1], said[2], ended - said[3], said[4] or seconds)
        return results


def game_env(save):
    return dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null",
                LP_NUM_THREADS="0", XDG_DATA_HOME=save, XDG_STATE_HOME=os.path.join(save, "state"))


def run_games(runner, games, folder, seconds, writer_gigabytes):
    """The games run at once, each in a save area of its own, beside a dd loop when gigabytes are given."""
    save = tempfile.mkdtemp(prefix="save", dir=folder)
    writer = Writer(folder, writer_gigabytes) if writer_gigabytes else None
    try:
        run = Run({name: [runner, "-noaudio", "-game", game] for name, game in games.items()}, save,
                  game_env(save))
        # The window is over once every game said its steps: what the end
        # waits for then is finished on a quiet disk.
        while not run.all_said.wait(0.2):
            if all(p.poll() is not None for p in run.processes.values()):
                break
        if writer:
            writer.close()
        return run.wait(seconds)
    finally:
        if writer:
            writer.close()
        shutil.rmtree(save, ignore_errors=True)


def count_syncs(log):
    """What the strace log tells: syncs in all, of folders, of files, on the game's thread, and the passes."""
    pending = {}
    directories = {}
    counts = collections.Counter()
    changes_by_thread = collections.Counter()
    events = []  # (thread, "change" or "mark": a wait, a thread started, a save's temporary synced)
    main = None
    for raw in open(log, errors="replace"):
        found = re.match(r"(\d+)\s+(.*)", raw.rstrip("\n"))
        if not found:
            continue
        thread, text = int(found.group(1)), found.group(2)
        if text.endswith("<unfinished ...>"):
            pending[thread] = text[:-len("<unfinished ...>")]
            continue
        resumed = re.match(r"<\.\.\. \w+ resumed>(.*)", text)
        if resumed:
            text = pending.pop(thread, "") + resumed.group(1)
        call = re.match(r"(\w+)\((.*)\)\s+=\s+(-?\d+)", text)
        if not call:
            continue
        name, arguments, result = call.group(1), call.group(2), int(call.group(3))
        if name == "execve" and result == 0:
            main = thread
        elif name in ("open", "openat") and result >= 0:
            directories[result] = "O_DIRECTORY" in arguments
        elif name in SYNCS:
            counts["syncs"] += 1
            first = re.match(r"(\d+)(?:<([^>]*)>)?", arguments)
            if name in ("syncfs", "sync"):
                counts["whole"] += 1
            elif first and directories.get(int(first.group(1))):
                counts["folders"] += 1
            else:
                counts["files"] += 1
                # A save's temporary (README: .<name>.<process id>-<random>.qssave) is synced as its pass begins.
                if first and first.group(2) and re.search(r"/\.[^/]+\.\d+-[0-9a-f]+\.qssave$", first.group(2)):
                    events.append((thread, "mark"))
            counts["in steps" if thread == main else "apart"] += 1
        elif name in CHANGES and result == 0:
            changes_by_thread[thread] += 1
            if name in APPLIED:
                events.append((thread, "change"))
        elif (name == "futex" and "FUTEX_WAIT" in arguments) or name in ("clone", "clone3"):
            events.append((thread, "mark"))
    # The thread that makes the most changes besides the game's: its pass
    # ends where, after a change put at its name, it waits, starts threads or
    # syncs the temporary of the next pass's save.
    others = [(n, t) for t, n in changes_by_thread.items() if t != main]
    if others:
        finisher = max(others)[1]
        changed = False
        for thread, kind in events:
            if thread != finisher:
                continue
            if kind == "change":
                changed = True
            elif changed:
                counts["passes"] += 1
                changed = False
        counts["passes"] += changed
    return counts


def trace_games(runner, games, folder, seconds, writer_gigabytes):
    """Each game run under strace: its steps and the counts of count_syncs."""
    save = tempfile.mkdtemp(prefix="save", dir=folder)
    writer = Writer(folder, writer_gigabytes) if writer_gigabytes else None
    logs = {name: os.path.join(folder, "%s.strace" % name) for name in games}
    try:
        commands = {name: ["strace", "-f", "-qq", "-y", "--seccomp-bpf", "-o", logs[name], "-e",
                           "trace=" + ",".join(TRACED), runner, "-noaudio", "-game", game]
                    for name, game in games.items()}
        run = Run(commands, save, game_env(save))
        while not run.all_said.wait(0.2):
            if all(p.poll() is not None for p in run.processes.values()):
                break
        if writer:
            writer.close()
        results = run.wait(seconds)
        return {name: (results[name][0], count_syncs(logs[name])) for name in games}
    finally:
        if writer:
            writer.close()
        shutil.rmtree(save, ignore_errors=True)
        for log in logs.values():
            if os.path.exists(log):
                os.remove(log)


def load():
    return " ".join("%.2f" % x for x in os.getloadavg())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a build folder holding quillstep_plain and quillstep_saving_gen")
    parser.add_argument("--runner", help="the runner to measure (default: the build's quillstep_plain)")
    parser.add_argument("--against", help="another runner that runs the same games in every round, in turn")
    parser.add_argument("--names", default="runner,against", help="what the tables call the two runners")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--gigabytes", type=int, default=4)
    parser.add_argument("--folder", default=".")
    parser.add_argument("--changes", default="save,delete,rename,list", help="the changing games to run")
    parser.add_argument("--syncs", type=int, default=0, metavar="SECONDS",
                        help="then run the changing games this long under strace, quiet and beside dd, "
                             "counting their syncs (0: not)")
    args = parser.parse_args()
    changes = args.changes.split(",")
    unknown = [change for change in changes if change not in PROGRESS]
    if unknown:
        parser.error("no changing game %s (known: %s)" % (", ".join(unknown), ", ".join(PROGRESS)))
    names = args.names.split(",")
    if len(names) != 2 or names[0] == names[1]:
        parser.error("--names takes two different names")
    if args.seconds <= 0 or args.rounds < 0 or args.gigabytes <= 0 or args.syncs < 0:
        parser.error("seconds and gigabytes must be positive, rounds and syncs not negative")
    build = os.path.abspath(args.build)
    runners = {names[0]: os.path.abspath(args.runner) if args.runner else os.path.join(build, "quillstep_plain")}
    if args.against:
        runners[names[1]] = os.path.abspath(args.against)
    for tool in ("quillstep_plain", "quillstep_saving_gen"):
        if not os.access(os.path.join(build, tool), os.X_OK):
            sys.exit("no %s in %s: build it (cmake --build %s --target %s)" % (tool, build, build, tool))
    for runner in runners.values():
        if not os.access(runner, os.X_OK):
            sys.exit("no runner %s" % runner)
    if args.syncs and not shutil.which("strace"):
        sys.exit("--syncs needs strace (apt-get install strace)")
    # The runner keeps no save journal in the temporary-files folder, which games may change.
    temporary = os.path.realpath(tempfile.gettempdir())
    if os.path.commonpath([os.path.realpath(args.folder), temporary]) == temporary:
        print("note: %s lies in the temporary-files folder %s: a runner that keeps a journal of its saves keeps "
              "none there" % (args.folder, temporary))
    free = shutil.disk_usage(args.folder).free
    if free < (args.gigabytes + 1) << 30:
        sys.exit("%s has %.1f GB free: too little for a dd of %d GB" % (args.folder, free / (1 << 30), args.gigabytes))
    print("seconds=%d rounds=%d gigabytes=%d cores %s load average before %s" % (
        args.seconds, args.rounds, args.gigabytes, ",".join(map(str, sorted(os.sched_getaffinity(0)))), load()))
    for name, runner in runners.items():
        print("%s: %s" % (name, runner))
    print("\n| round | runner | game | steps | twin: steps | steps/s | twin: steps/s | ratio | longest step |"
          " twin: longest step | changes/s at their names | end waited | load |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    busy = {(name, change): [] for name in runners for change in changes}
    quiet = {}
    # Absolute: the games run with the folder as their current one.
    with tempfile.TemporaryDirectory(dir=os.path.abspath(args.folder)) as folder:

        def make_games(seconds, suffix):
            games = {}
            for change in changes + ["0"]:
                games[change] = os.path.join(folder, change + suffix + ".win")
                subprocess.run([os.path.join(build, "quillstep_saving_gen"), games[change], change, str(seconds)],
                               check=True)
            return games

        games = make_games(args.seconds, "")
        order = list(runners)
        for round_number in range(args.rounds + 1):
            for name in order if round_number % 2 == 0 else order[::-1]:
                result = run_games(runners[name], games, folder, args.seconds,
                                   args.gigabytes if round_number > 0 else 0)
                twin = result["0"]
                for change in changes:
                    steps, longest, landed, waited, ran = result[change]
                    ratio = steps / ran / (twin[0] / twin[4])
                    rate = PROGRESS[change][0] * landed / ran
                    row = (ratio, longest / 1000, twin[1] / 1000, rate, waited)
                    if round_number > 0:
                        busy[name, change].append(row)
                    else:
                        quiet[name, change] = row
                    print("| %s | %s | %s | %d | %d | %.1f | %.1f | %.2f | %.0f ms | %.0f ms | %.0f | %.1f s | %s |" % (
                        "beside dd %d" % round_number if round_number else "quiet", name, change, steps, twin[0],
                        steps / ran, twin[0] / twin[4], ratio, longest / 1000, twin[1] / 1000, rate,
                        waited, load()), flush=True)
        for name in runners:
            for change in changes:
                rows = busy[name, change]
                if rows:
                    print("\n%s, %s beside dd, medians: ratio %.2f, longest step %.0f ms (twin %.0f ms), "
                          "%.0f changes/s; worst: ratio %.2f, longest step %.0f ms; "
                          "quiet: ratio %.2f, longest step %.0f ms, %.0f changes/s" % (
                              name, change, *(statistics.median(r[i] for r in rows) for i in (0, 1, 2, 3)),
                              min(r[0] for r in rows), max(r[1] for r in rows), quiet[name, change][0],
                              quiet[name, change][1], quiet[name, change][3]))
        if args.syncs:
            traced = make_games(args.syncs, "-syncs")
            del traced["0"]
            print("\n| runner | game | condition | steps | syncs | of folders | of files | whole disk | on the game's"
                  " thread | passes | syncs/pass | syncs/step | load |")
            print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
            for busy_disk in (False, True):
                for name in order if not busy_disk else order[::-1]:
                    counted = trace_games(runners[name], traced, folder, args.syncs,
                                          args.gigabytes if busy_disk else 0)
                    for change in changes:
                        steps, c = counted[change]
                        print("| %s | %s | %s | %d | %d | %d | %d | %d | %d | %d | %s | %.2f | %s |" % (
                            name, change, "beside dd" if busy_disk else "quiet", steps, c["syncs"], c["folders"],
                            c["files"], c["whole"], c["in steps"], c["passes"],
                            "%.1f" % (c["apart"] / c["passes"]) if c["passes"] else "-",
                            c["syncs"] / max(1, steps), load()), flush=True)
    print("load average after %s" % load())


if __name__ == "__main__":
    main()
