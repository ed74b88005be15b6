#!/usr/bin/env python3
"""A game read by a remote debugger beside its twin that no debugger reads,
side by side: the debugger's large replies must not cost the game its steps.

The games (quillstep_saving_gen's debugged game: a 2048 x 2048 surface and a
buffer of 63 MiB) run at 60 steps a second for the given seconds with the
build's quillstep_plain (SDL's dummy video driver, no sound), and then say
how many steps they ran and the longest time between two of their steps. One
runs with -debugport, and a debugger in this script connects to it once it
has named its surface and asks, as the case says:

  images-read    20 read-backs of the surface (16 MiB each), read at full
                 speed, asked again once read, until the game ends
  images-unread  20 read-backs of the surface, never read
  pages-read     a reply of 60000 pages of the buffer (63 MB), read at full
                 speed, asked again once read, until the game ends
  pages-unread   three such requests, never read

Prints, per round and case, the debugged game's steps and longest step
beside the twin's, and the ratio of their step rates (1.00: the debugger
costs the game nothing), then each case's median ratio and worst longest
step.

    bench/debugger_side_by_side.py --build DIR [--seconds 10] [--rounds 3]
        [--cases images-read,images-unread,pages-read,pages-unread]
"""
import argparse
import os
import re
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

MAGIC = 0xBE11C0DE


def request(command, words):
    arguments = struct.pack("<%dI" % len(words), *words)
    return struct.pack("<4I", MAGIC, 44, 16 + len(arguments), command) + arguments


def read_exactly(link, n):
    got = bytearray()
    while len(got) < n:
        chunk = link.recv(min(n - len(got), 1 << 20))
        if not chunk:
            return None
        got += chunk
    return bytes(got)


def read_reply(link):
    head = read_exactly(link, 8)
    if head is None:
        return None
    length = struct.unpack("<2I", head)[1]
    rest = read_exactly(link, length - 8)
    return None if rest is None else head + rest


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Debugger:
    """Connects to the game at port once its log names its surface, and asks
    as the case says; reads at full speed on a thread of its own when asked."""

    def __init__(self, port, log, case, deadline):
        self.replies = 0
        self.link = None
        while time.time() < deadline:
            text = open(log).read() if os.path.exists(log) else ""
            found = re.search(r"surface (\d+)", text)
            if found:
                break
            time.sleep(0.05)
        else:
            sys.exit("the debugged game named no surface")
        surface = int(found.group(1))
        self.link = socket.create_connection(("127.0.0.1", port), timeout=60)
        if read_exactly(self.link, 18) != b"QS:Hearth-Connect\0":
            sys.exit("no greeting from the debugged game")
        self.link.sendall(struct.pack("<4I", 0xCAFEBABE, 0xDEADB00B, 16, 0))
        read_exactly(self.link, 12)
        if case.startswith("images"):
            self.ask = request(18, [1, surface, 0]) * 20
            self.count = 20
        else:
            self.ask = request(16, [60000] + [0, 0] * 60000)
            self.count = 1 if case == "pages-read" else 3
            if case == "pages-unread":
                self.ask *= 3
        self.link.sendall(self.ask)
        if case.endswith("-read"):
            threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        try:
            while True:
                for _ in range(self.count):
                    if read_reply(self.link) is None:
                        return
                    self.replies += 1
                self.link.sendall(self.ask)
        except OSError:
            pass

    def close(self):
        if self.link:
            self.link.close()


def run_pair(build, game, folder, seconds, case):
    """((steps a second, longest step in ms) of the debugged game, of the twin, replies read)."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null",
               LP_NUM_THREADS="0", XDG_DATA_HOME=os.path.join(folder, "save"))
    port = free_port()
    log = os.path.join(folder, "debugged-%s.log" % case)
    if os.path.exists(log):
        os.remove(log)
    plain = os.path.join(build, "quillstep_plain")
    debugged = subprocess.Popen([plain, "-noaudio", "-game", game, "-output", log, "-debugport", str(port)],
                                cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    twin = subprocess.Popen([plain, "-noaudio", "-game", game], cwd=folder, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    debugger = Debugger(port, log, case, time.time() + 60)
    results = []
    for name, process in (("debugged", debugged), ("twin", twin)):
        output, _ = process.communicate(timeout=seconds * 20 + 120)
        if name == "debugged":
            output = open(log).read()
        found = re.search(r"steps (\d+) longest (\d+)", output)
        if process.returncode != 0 or not found:
            sys.exit("%s ended with %d:\n%s" % (name, process.returncode, output[-2000:]))
        results.append((int(found.group(1)) / seconds, int(found.group(2)) / 1000))
    debugger.close()
    return results[0], results[1], debugger.replies


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a build folder holding quillstep_plain and quillstep_saving_gen")
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--cases", default="images-read,images-unread,pages-read,pages-unread")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    for tool in ("quillstep_plain", "quillstep_saving_gen"):
        if not os.access(os.path.join(build, tool), os.X_OK):
            sys.exit("no %s in %s: build it (cmake --build %s --target %s)" % (tool, build, build, tool))
    cases = args.cases.split(",")
    print("seconds=%d rounds=%d load average before %s" % (
        args.seconds, args.rounds, " ".join("%.2f" % x for x in os.getloadavg())))
    print("\n| round | case | steps | twin: steps | ratio | longest step | twin: longest step | replies read |")
    print("|---|---|---|---|---|---|---|---|")
    rows = {case: [] for case in cases}
    with tempfile.TemporaryDirectory() as folder:
        game = os.path.join(folder, "debugged.win")
        subprocess.run([os.path.join(build, "quillstep_saving_gen"), game, "debugged", str(args.seconds)], check=True)
        for round_number in range(1, args.rounds + 1):
            for case in cases:
                debugged, twin, replies = run_pair(build, game, folder, args.seconds, case)
                ratio = debugged[0] / twin[0]
                rows[case].append((ratio, debugged[1]))
                print("| %d | %s | %d | %d | %.2f | %.0f ms | %.0f ms | %d |" % (
                    round_number, case, round(debugged[0] * args.seconds), round(twin[0] * args.seconds), ratio,
                    debugged[1], twin[1], replies))
    for case in cases:
        print("\n%s: median ratio %.2f, worst ratio %.2f, worst longest step %.0f ms" % (
            case, statistics.median(r[0] for r in rows[case]), min(r[0] for r in rows[case]),
            max(r[1] for r in rows[case])))
    print("load average after %s" % " ".join("%.2f" % x for x in os.getloadavg()))


if __name__ == "__main__":
    main()
