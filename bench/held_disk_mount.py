#!/usr/bin/env python3
"""The mount of tests/programs/HeldDisk.cpp (qs_held_disk) for the benchmarks
on a disk that holds: built() checks the build for it and the games, mount()
starts it over a folder and waits until it is mounted, unmount() ends it.

Run on its own, it mounts the layer for a game or a test run by hand:

    bench/held_disk_mount.py --build DIR [--log FILE] BACKING MOUNT HOLD

shows the folder BACKING at MOUNT, its syncs and renames waiting while the
file HOLD exists (as qs_held_disk describes), until Ctrl-C or SIGTERM, then
unmounts. DIR holds tests/qs_held_disk. Runs as root (it mounts).
"""
import argparse
import os
import signal
import subprocess
import sys
import time


def built(build, tools=("quillstep_plain", "quillstep_saving_gen", "tests/qs_held_disk")):
    """The build folder's full path, once it holds the tools (by default the runner, the games' writer, the layer)."""
    build = os.path.abspath(build)
    for tool in tools:
        if not os.access(os.path.join(build, tool), os.X_OK):
            sys.exit("no %s in %s: build it" % (tool, build))
    return build


def mounted(path):
    with open("/proc/self/mounts") as mounts:
        return any(line.split()[1] == path for line in mounts)


def await_true(condition, what, seconds=120):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            sys.exit("gave up waiting for %s" % what)
        time.sleep(0.005)


def mount(build, disk, save, hold, log=None):
    """The layer's process, once disk shows at save; holding while hold exists."""
    daemon = subprocess.Popen([os.path.join(build, "tests/qs_held_disk"), disk, save, hold] + ([log] if log else []),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        await_true(lambda: mounted(save) or daemon.poll() is not None, "the mount")
    except SystemExit:
        daemon.kill()
        raise
    if not mounted(save):
        daemon.kill()
        sys.exit("qs_held_disk could not mount %s (run as root, with /dev/fuse)" % save)
    return daemon


def unmount(save, daemon):
    subprocess.run(["umount", save], stderr=subprocess.DEVNULL)
    daemon.wait(timeout=60)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--log")
    parser.add_argument("backing")
    parser.add_argument("mount")
    parser.add_argument("hold")
    args = parser.parse_args()
    build = built(args.build, ("tests/qs_held_disk",))
    save = os.path.abspath(args.mount)
    daemon = mount(build, os.path.abspath(args.backing), save, os.path.abspath(args.hold),
                   os.path.abspath(args.log) if args.log else None)
    print("mounted %s at %s; Ctrl-C unmounts" % (args.backing, save), flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        daemon.wait()
    except KeyboardInterrupt:
        pass
    finally:
        unmount(save, daemon)


if __name__ == "__main__":
    main()
