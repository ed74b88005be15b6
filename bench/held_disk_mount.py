"""The mount of tests/programs/HeldDisk.cpp (qs_held_disk) for the benchmarks
on a disk that holds: built() checks the build for it and the games, mount()
starts it over a folder and waits until it is mounted, unmount() ends it."""
import os
import subprocess
import sys
import time


def built(build):
    """The build folder's full path, once it holds the runner, the games' writer and the layer."""
    build = os.path.abspath(build)
    for tool in ("quillstep_plain", "quillstep_saving_gen", "tests/qs_held_disk"):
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
