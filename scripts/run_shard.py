#!/usr/bin/env python3
"""Runs one shard of a test binary in one process and keeps its output, so
that test.sh can count the tests.   run_shard.py <binary> <index> <shards> <log>

The shard's tests are those of the filter that test.sh planned beside the log
(plan/<binary>_<index>.filter), else every shards-th test, in the order that
GTEST_SHUFFLE and GTEST_RANDOM_SEED give.

A busy or slow machine only makes a shard take longer: the shard is stopped
only when it stalls, when no test has finished for QS_STALL_SECONDS (900, far
above the slowest test under the sanitizers), not counting the time the
shard's processes waited for a CPU while they could run (the machine's time,
not the shard's). A hang inside a test's runner process is caught sooner, by
that process's own ceiling.

Nothing outlives the shard. This process adopts every orphan of the shard's
process tree (a child subreaper), so runner processes in process groups of
their own, their children and the display servers tests start are all found:
when the shard ends, or is stopped, or this process is asked to end, each of
them is killed. Any that was still running after the shard ended by itself is
named in the log and fails the shard: a test left it behind.
"""
import argparse
import ctypes
import os
import re
import selectors
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
FINISHED = re.compile(rb"^\[ +(OK|FAILED) +\] ")
STARTED = re.compile(rb"^\[ RUN +\] ")


def children(zombies=False):
    """The running processes whose parent is this one, with their command
    lines; or, with zombies, those that ended and wait to be collected."""
    me = os.getpid()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
            # The command's name is in parentheses and may hold spaces.
            fields = stat[stat.rindex(b")") + 2:].split()
            if int(fields[1]) != me or (fields[0] == b"Z") != zombies:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").strip().decode(errors="replace")
            # Between a fork and its exec, or as it ends, a process has no
            # command line: its name and id say what it was.
            name = stat[stat.index(b"(") + 1:stat.rindex(b")")].decode(errors="replace")
            command = f"{command or name} (process {entry})"
            found.append((int(entry), command))
        except (OSError, ValueError):
            continue
    return found


class CpuWait:
    """How long the tasks of the processes given and of all their descendants
    waited for a CPU while they could run, from the kernel's per-task
    run-queue time (schedstat; without it nothing is counted). The tasks wait
    side by side: a sample adds the most any one task waited since the last
    (a wait the kernel reports late may reach back before it), and the whole
    stays below the wall time. The kernel adds a wait to the
    run-queue time only once the task runs again: a task that stays runnable
    without running between two samples is counted as waiting meanwhile, and
    the kernel's later report pays for that first. The waiting before this
    was made does not count."""

    def __init__(self, roots):
        self.roots = list(roots)
        self.tasks = {}
        self.tasks = self.read(0)[1]
        self.start = self.sampled = time.monotonic()
        self.waited = 0.0

    def read(self, elapsed):
        most = 0
        seen = {}
        processes = list(self.roots)
        while processes:
            tasks = f"/proc/{processes.pop()}/task"
            try:
                tids = os.listdir(tasks)
            except OSError:
                continue
            for tid in tids:
                try:
                    with open(f"{tasks}/{tid}/schedstat") as f:
                        ran, waiting = (int(n) for n in f.read().split()[:2])
                    with open(f"{tasks}/{tid}/stat") as f:
                        state = f.read().rsplit(")", 1)[1].split()[0]
                    with open(f"{tasks}/{tid}/children") as f:
                        processes.extend(int(child) for child in f.read().split())
                except (OSError, ValueError, IndexError):
                    continue
                last = self.tasks.get(tid)
                last_ran, last_waiting, ahead = last or (0, 0, 0)
                reported = max(0, waiting - last_waiting)
                waited = max(0, reported - ahead)
                ahead = max(0, ahead - reported)
                if last and ran == last_ran and state == "R":
                    waited += elapsed
                    ahead += elapsed
                most = max(most, waited)
                seen[tid] = (ran, waiting, ahead)
        return most, seen

    def sample(self):
        """Adds the waiting since the last sample; answers the whole."""
        # The clock is read after the tasks: the waiting counted reaches up
        # to the time the caller reads then.
        most, self.tasks = self.read(int((time.monotonic() - self.sampled) * 1e9))
        now = time.monotonic()
        self.waited = min(self.waited + most / 1e9, now - self.start)
        self.sampled = now
        return self.waited


def reap_all(but=None):
    """Collects every child that has ended but the one given, without waiting
    for the others: orphans of the shard's tests that ended on their own."""
    for pid, _ in children(zombies=True):
        if pid != but:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass


def end_tree():
    """Kills every descendant: a killed process's children come to this one
    (the subreaper), so the tree is cleared a generation at a time. Answers
    the command lines of those that were still running."""
    left = []
    for _ in range(100):
        reap_all()
        found = children()
        if not found:
            break
        for pid, command in found:
            left.append(command)
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)
    reap_all()
    return left


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", help="the test binary")
    parser.add_argument("index", help="this shard's number, from 0")
    parser.add_argument("shards", help="the number of shards")
    parser.add_argument("log", help="the file that keeps the shard's output")
    arguments = parser.parse_args()
    binary, index, shards, log_path = arguments.binary, arguments.index, arguments.shards, arguments.log
    stall = float(os.environ.get("QS_STALL_SECONDS", "900"))
    os.makedirs(os.path.dirname(log_path) or ".", exist_ok=True)
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("run_shard: cannot adopt the shard's orphans", file=sys.stderr)
        return 1
    environment = dict(os.environ)
    plan = os.path.join(os.path.dirname(log_path), "plan", f"{os.path.basename(binary)}_{index}.filter")
    if os.path.isfile(plan):
        with open(plan) as f:
            environment["GTEST_FILTER"] = f.read().strip()
    else:
        environment["GTEST_TOTAL_SHARDS"] = shards
        environment["GTEST_SHARD_INDEX"] = index

    # Asked to end (CTest's own limit, Ctrl-C): the whole tree goes with us.
    def stop(signum, _frame):
        end_tree()
        sys.exit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)

    with open(log_path, "wb") as log:
        shard = subprocess.Popen([binary], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment)
        watch = selectors.DefaultSelector()
        watch.register(shard.stdout, selectors.EVENT_READ)
        pending = b""
        current = b""
        progress = time.monotonic()
        starved = CpuWait([os.getpid()])
        starved_at_progress = 0.0
        stalled = False
        reaped = time.monotonic()
        while True:
            if watch.select(timeout=1.0):
                data = os.read(shard.stdout.fileno(), 65536)
                if not data:
                    break
                log.write(data)
                log.flush()
                pending += data
                *lines, pending = pending.split(b"\n")
                for line in lines:
                    if STARTED.match(line):
                        current = line
                    elif FINISHED.match(line):
                        progress = time.monotonic()
                        starved_at_progress = starved.waited
            if time.monotonic() - reaped > 5:
                reap_all(but=shard.pid)
                reaped = time.monotonic()
            # The stream stays open while a child the shard started holds it:
            # the shard's own end counts.
            if shard.poll() is not None and not watch.select(timeout=0):
                break
            if time.monotonic() - starved.sampled >= 0.5:
                starved.sample()
            if time.monotonic() - progress - (starved.waited - starved_at_progress) > stall:
                stalled = True
                break
        if stalled:
            shard.kill()
        status = shard.wait()
        left = end_tree()
        notes = []
        if stalled:
            notes.append(f"shard stopped: no test finished for {stall:.0f} s (not counting {starved.waited - starved_at_progress:.0f} s "
                         f"of waiting for a CPU); it was in: {current.decode(errors='replace')}")
        elif left:
            notes.append("processes left behind by the shard's tests (killed now):")
            notes.extend(f"  {command}" for command in left)
            status = status or 1
        if status < 0:
            notes.append(f"shard ended by signal {-status}")
        if notes:
            log.write(("\n".join(notes) + "\n").encode())
    with open(log_path, "rb") as f:
        sys.stdout.buffer.write(f.read())
    if stalled:
        return 124
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
