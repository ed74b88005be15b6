#!/usr/bin/env python3
"""The sprite scene side by side with the peer engine (Debian's `love`).

Generates the same scene for both engines: N sprites from one SZ x SZ image
at 1280 x 720, each moving one pixel right a frame (wrapping at 1248), vsync
off. The runner's scene is a game file from quillstep_scene_gen; the peer's a
conf.lua and main.lua. Both run alternately under one virtual display
(an Xvfb server the script starts), with the same software
rasteriser threads (LP_NUM_THREADS), and each run is measured from the
kernel's own figures for the process (wait4): user + system CPU of all its
threads, and its peak resident memory. With --still the sprites do not move:
the runner's object has no events at all (its instances only drawn by the
default draw) and the peer's update does nothing.

    CPU to the first frame   a run that ends after its first presented frame
    CPU per frame            (a run of FRAMES frames - that run) / (FRAMES - 1)
    wall time per frame      the same of the runs' elapsed times (the frame rate; vsync off)
    peak memory              the first-frame run's peak; per instance, less that of a scene of
                             FEW sprites, over N - FEW (both scenes pay for drawing sprites at
                             all: programs built, the rasteriser's code paged in); the same of
                             the FRAMES-frame runs beside it (a driver may keep the draw data
                             of more than one frame)
    empty scene start-up     CPU to the first frame of the same scene with no sprites (the
                             start-up of the engine itself: window, device, first present)

Prints each figure's median over the rounds, the ratio runner / peer, the
range of the rounds' ratios, and the load average before and after.

    bench/sprite_scene_side_by_side.py [--build build/release] [--n 10000] [--size 32]
                                       [--frames 120] [--rounds 3] [--threads 8] [--still]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PEER_CONF = """function love.conf(t)
  t.window.width = 1280; t.window.height = 720; t.window.vsync = 0
  t.modules.audio = false; t.modules.sound = false; t.modules.joystick = false
end
"""

PEER_MAIN = """local SZ, N, FRAMES, MOVE = %d, %d, %d, %s
local img, xs, ys, frame
function love.load()
  local data = love.image.newImageData(SZ, SZ)
  data:mapPixel(function(x, y) return x / (SZ-1), y / (SZ-1), 0.5, 1 end)
  img = love.graphics.newImage(data)
  xs, ys = {}, {}
  math.randomseed(1)
  for i = 1, N do xs[i] = math.random(0, 1248); ys[i] = math.random(0, 688) end
  frame = 0
end
function love.update(dt)
  if MOVE then for i = 1, N do xs[i] = (xs[i] + 1) %% 1248 end end
end
function love.draw()
  for i = 1, N do love.graphics.draw(img, xs[i], ys[i]) end
  frame = frame + 1
  if frame == FRAMES then love.event.quit() end
end
"""


def measure(command, env, cwd):
    """CPU seconds (user + system, all threads), peak resident KB and wall seconds of one run."""
    started = time.perf_counter()
    process = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if process.returncode != 0:
        sys.exit("%s failed with %d:\n%s" % (command[0], process.returncode, errors[-2000:]))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss, wall


class Engine:
    def __init__(self, name, scenes):
        self.name = name
        self.scenes = scenes  # (n, frames) -> command
        self.first, self.per_frame, self.peak, self.per_instance, self.empty_first = [], [], [], [], []
        self.wall_per_frame = []
        self.few_peak = []
        self.per_instance_long = []

    def round(self, args, env, cwd):
        first_cpu, peak, first_wall = measure(self.scenes[(args.n, 1)], env, cwd)
        long_cpu, long_peak, long_wall = measure(self.scenes[(args.n, args.frames)], env, cwd)
        empty_cpu, _, _ = measure(self.scenes[(0, 1)], env, cwd)
        _, few_peak, _ = measure(self.scenes[(FEW, 1)], env, cwd)
        _, few_long_peak, _ = measure(self.scenes[(FEW, args.frames)], env, cwd)
        self.first.append(first_cpu)
        self.empty_first.append(empty_cpu)
        self.per_frame.append((long_cpu - first_cpu) / (args.frames - 1))
        self.wall_per_frame.append((long_wall - first_wall) / (args.frames - 1))
        self.peak.append(peak)
        self.few_peak.append(few_peak)
        self.per_instance.append((peak - few_peak) * 1024.0 / (args.n - FEW) if args.n > FEW else 0.0)
        self.per_instance_long.append((long_peak - few_long_peak) * 1024.0 / (args.n - FEW) if args.n > FEW else 0.0)


# The scene a peak per instance is taken against.
FEW = 5


def scenes_of(args):
    return ((args.n, 1), (args.n, args.frames), (0, 1), (FEW, 1), (FEW, args.frames))


def runner_scenes(args, folder):
    generator = os.path.join(args.build, "quillstep_scene_gen")
    runner = os.path.join(args.build, "quillstep_plain")
    scenes = {}
    for n, frames in scenes_of(args):
        path = os.path.join(folder, "scene_%d_%d.win" % (n, frames))
        subprocess.run([generator, path, str(n), str(args.size), str(frames)] + (["still"] if args.still else []),
                       check=True)
        scenes[(n, frames)] = [runner, "-noaudio", "-game", path]
    return scenes


def peer_scenes(args, folder, love):
    scenes = {}
    for n, frames in scenes_of(args):
        path = os.path.join(folder, "peer_%d_%d" % (n, frames))
        os.makedirs(path)
        with open(os.path.join(path, "conf.lua"), "w") as f:
            f.write(PEER_CONF)
        with open(os.path.join(path, "main.lua"), "w") as f:
            f.write(PEER_MAIN % (args.size, n, frames, "false" if args.still else "true"))
        scenes[(n, frames)] = [love, path]
    return scenes


def row(name, unit, scale, ours, theirs):
    if theirs is None:
        print("| %s | %.2f %s | - | - | - |" % (name, statistics.median(ours) * scale, unit))
        return
    a, b = statistics.median(ours), statistics.median(theirs)
    ratios = [x / y for x, y in zip(ours, theirs) if y > 0]
    spread = "%.2f-%.2f" % (min(ratios), max(ratios)) if ratios else "-"
    ratio = "%.2f" % (a / b) if b > 0 else "-"
    print("| %s | %.2f %s | %.2f %s | %s | %s |" % (name, a * scale, unit, b * scale, unit, ratio, spread))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--build", default=os.path.join(root, "build", "release"))
    parser.add_argument("--n", type=int, default=10000)
    parser.add_argument("--size", type=int, default=32)
    parser.add_argument("--frames", type=int, default=120)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--threads", default=os.environ.get("LP_NUM_THREADS", "8"))
    parser.add_argument("--still", action="store_true", help="sprites of an object without events, standing still")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)  # the runs start in a scratch folder
    if args.frames < 2 or args.rounds < 1:
        sys.exit("--frames of at least 2 and --rounds of at least 1")
    love = shutil.which("love")
    if not love:
        print("the peer engine is not installed (apt-get install love xvfb): the runner alone is measured")
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        sys.exit("Xvfb is not installed (apt-get install xvfb)")
    # A display of our own, numbered by the server itself: on a shared machine
    # a guessed number can belong to someone else's server that goes away.
    read_end, write_end = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        display = numbers.readline().strip()
    if not display:
        server.kill()
        sys.exit("the virtual display did not start")
    try:
        return measure_all(args, love, dict(os.environ, DISPLAY=":" + display))
    finally:
        server.terminate()
        server.wait()


def measure_all(args, love, env):
    env.update(LP_NUM_THREADS=str(args.threads), SDL_AUDIODRIVER="dummy", ALSOFT_DRIVERS="null")
    load_before = os.getloadavg()
    with tempfile.TemporaryDirectory(prefix="qs_side_by_side_") as folder:
        ours = Engine("runner", runner_scenes(args, folder))
        theirs = Engine("peer", peer_scenes(args, folder, love)) if love else None
        for _ in range(args.rounds):
            # Alternating, so that a change of load falls on both.
            ours.round(args, env, folder)
            if theirs:
                theirs.round(args, env, folder)
    load_after = os.getloadavg()

    print("N=%d SZ=%d frames=%d rounds=%d LP_NUM_THREADS=%s cpus=%d%s" %
          (args.n, args.size, args.frames, args.rounds, args.threads, os.cpu_count(), " still" if args.still else ""))
    print("load average before %.2f %.2f %.2f, after %.2f %.2f %.2f" % (load_before + load_after))
    print("| case | runner | peer | ratio | rounds' ratios |")
    print("|---|---|---|---|---|")
    peer = (lambda figure: getattr(theirs, figure)) if theirs else (lambda figure: None)
    row("CPU per frame", "ms", 1000.0, ours.per_frame, peer("per_frame"))
    row("wall time per frame", "ms", 1000.0, ours.wall_per_frame, peer("wall_per_frame"))
    row("CPU to the first frame", "ms", 1000.0, ours.first, peer("first"))
    row("CPU to the first frame, empty scene", "ms", 1000.0, ours.empty_first, peer("empty_first"))
    row("peak memory", "MB", 1.0 / 1024.0, ours.peak, peer("peak"))
    row("peak memory, %d sprites" % FEW, "MB", 1.0 / 1024.0, ours.few_peak, peer("few_peak"))
    if args.n > FEW:
        row("memory per instance", "KB", 1.0 / 1024.0, ours.per_instance, peer("per_instance"))
        row("memory per instance, %d-frame runs" % args.frames, "KB", 1.0 / 1024.0, ours.per_instance_long,
            peer("per_instance_long"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
