#!/usr/bin/env python3
"""Data benchmarks beside their peers, in one alternating run.

Each round runs every case once, ours then the peer's, so that the load of a
shared machine falls on both sides alike; the table gives the median CPU time
of the rounds and their ratio. Peers that are not installed are left out:
python3's json module, lua-cjson under lua5.4 (or luajit), and the physics
library stepped alone (part of quillstep_bench).

The cold json_decode rows are whole processes: each side's process reads the
document from the same file and decodes it once, the first decode of that process; its time is
taken inside the process (the benchmark's CPU time, time.process_time(),
os.clock()) and its peak resident memory from the kernel (wait4), which
counts the interpreter or binary and the text as well.

    bench/compare_peers.py [build-dir] [--rounds N] [--only map,text,json,physics]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAP_SIZES = [1000, 3000, 10000, 30000, 100000, 300000, 1000000]
# A pass over the largest maps takes a few hundred milliseconds: left to
# itself the benchmark would time one or two of them, so one stray fault
# storm or preemption would decide the row. These run for longer.
LARGE_MAP = 300000
LARGE_MAP_SECONDS = 2
PHYSICS_SMALL_WORLDS = 3
DOCUMENT_BYTES = 10 << 20


def document():
    """The text of DS_Json_bench.cpp's document, byte for byte."""
    parts = ['{"version": 3, "records": [']
    size = len(parts[0])
    i = 0
    while size < DOCUMENT_BYTES:
        record = ('%s{"id": %d, "name": "player_%d", "pos": {"x": %d.5, "y": -2.25}, '
                  '"tags": ["a", "b", "c"], "grid": [[1, 2], [3, 4]], "alive": true}'
                  % (", " if i else "", i, i, i % 1000))
        parts.append(record)
        size += len(record)
        i += 1
    parts.append("]}")
    return "".join(parts)


def bench(binary, name, field="cpu_time", min_seconds=None, repetitions=None):
    """CPU milliseconds of one benchmark run (per iteration, or a counter);
    with repetitions, the median of that many runs in one process."""
    command = [binary, "--benchmark_filter=^%s(/iterations:[0-9]+)?$" % name, "--benchmark_format=json"]
    if min_seconds:
        command.append("--benchmark_min_time=%g" % min_seconds)
    if repetitions:
        command.append("--benchmark_repetitions=%d" % repetitions)
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    runs = [r for r in json.loads(out)["benchmarks"] if r.get("run_type", "iteration") == "iteration"]
    if not runs:
        raise RuntimeError("no benchmark named " + name)
    values = []
    for run in runs:
        value = run[field]
        if field in ("cpu_time", "real_time"):
            value *= {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
        values.append(value)
    return statistics.median(values)


# The peers do in their own process what BM_JsonDecode and BM_JsonEncode
# time in ours, each timed around its work alone: three decodes of the text
# (the first cold, the other two warm), then three encodes of the result; the
# mean of each three, as the benchmark reports the mean of its three
# iterations.
PY_JSON = r"""
import json, sys, time
text = open(sys.argv[1]).read()
d = 0.0
for _ in range(3):
    t = time.process_time(); obj = json.loads(text); d += time.process_time() - t
e = 0.0
for _ in range(3):
    t = time.process_time(); json.dumps(obj); e += time.process_time() - t
print(d / 3 * 1e3, e / 3 * 1e3)
"""

LUA_JSON = r"""
local cjson = require "cjson"
local f = assert(io.open(arg[1], "rb")); local text = f:read("a"); f:close()
local d, obj = 0
for _ = 1, 3 do local t = os.clock(); obj = cjson.decode(text); d = d + os.clock() - t end
local e = 0
for _ = 1, 3 do local t = os.clock(); cjson.encode(obj); e = e + os.clock() - t end
print(d / 3 * 1e3, e / 3 * 1e3)
"""


PY_JSON_COLD = r"""
import json, sys, time
text = open(sys.argv[1]).read()
t = time.process_time(); obj = json.loads(text); print((time.process_time() - t) * 1e3)
"""

LUA_JSON_COLD = r"""
local cjson = require "cjson"
local f = assert(io.open(arg[1], "rb")); local text = f:read("a"); f:close()
local t = os.clock(); local obj = cjson.decode(text); print((os.clock() - t) * 1e3)
"""


def whole_process(command, env=None):
    """Standard output and peak resident memory (MB) of one whole process."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = process.stdout.read().decode()
    process.stdout.close()
    _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s failed" % command[0])
    return out, usage.ru_maxrss / 1024.0


def lua_with_cjson():
    for lua in ("lua5.4", "luajit"):
        if shutil.which(lua) and subprocess.run([lua, "-e", 'require "cjson"'], capture_output=True).returncode == 0:
            return lua
    return None


def peer_times(command):
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split()
    return float(out[0]), float(out[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", default="map,text,json,physics")
    args = parser.parse_args()
    binary = os.path.join(args.build, "bench", "quillstep_bench")
    if not os.access(binary, os.X_OK):
        sys.exit("no benchmark binary at " + binary)
    only = set(args.only.split(","))

    # (row, our case, peer name, peer case) with cases as functions giving ms.
    rows = []
    if "map" in only:
        for keys in ("String", "Real"):
            for n in MAP_SIZES:
                seconds = LARGE_MAP_SECONDS if n >= LARGE_MAP else None
                rows.append(("ds map %s keys %d" % (keys.lower(), n),
                             lambda k=keys, n=n, s=seconds: bench(binary, "BM_DsMap%sKeys/%d" % (k, n), min_seconds=s),
                             "std::unordered_map",
                             lambda k=keys, n=n, s=seconds: bench(binary, "BM_StdMap%sKeys/%d" % (k, n), min_seconds=s)))
    if "text" in only:
        rows.append(("number to text", lambda: bench(binary, "BM_NumberToText"), "std::to_chars",
                     lambda: bench(binary, "BM_ToCharsShortest")))
    workdir = tempfile.mkdtemp(prefix="qs_peers_")
    peer_json = {}
    if "json" in only:
        path = os.path.join(workdir, "document.json")
        with open(path, "w") as f:
            f.write(document())
        lua = lua_with_cjson()
        peers = [("python3 json", [sys.executable, "-c", PY_JSON, path])]
        if lua:
            peers.append(("%s cjson" % lua, [lua, "-e", LUA_JSON.replace("arg[1]", repr(path))]))
        else:
            print("lua-cjson is not installed: its rows are left out")
        # Cold: one whole process a side, its time row first in each round
        # and its peak row from the same run.
        cold = {}
        def ours_cold():
            out, peak = whole_process([binary, "--benchmark_filter=^BM_JsonDecodeCold/iterations:1$",
                                       "--benchmark_format=json"], dict(os.environ, QS_BENCH_JSON=path))
            run = json.loads(out)["benchmarks"][0]
            cold["ours"] = (run["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]], peak)
            return cold["ours"][0]
        cold_peers = [("python3 json", [sys.executable, "-c", PY_JSON_COLD, path])]
        if lua:
            cold_peers.append(("%s cjson" % lua, [lua, "-e", LUA_JSON_COLD.replace("arg[1]", repr(path))]))
        for name, command in cold_peers:
            def peer_cold(name=name, command=command):
                out, peak = whole_process(command)
                cold[name] = (float(out.split()[0]), peak)
                return cold[name][0]
            rows.append(("json_decode 10 MiB, cold (ms)", ours_cold, name, peer_cold))
            rows.append(("json_decode 10 MiB, cold: peak RSS (MB)", lambda: cold["ours"][1], name,
                         lambda name=name: cold[name][1]))
        # One peer run gives both its decode and its encode time.
        for name, command in peers:
            def decode(name=name, command=command):
                peer_json[name] = peer_times(command)
                return peer_json[name][0]
            rows.append(("json_decode 10 MiB", lambda: bench(binary, "BM_JsonDecode"), name, decode))
            rows.append(("json_encode 10 MiB", lambda: bench(binary, "BM_JsonEncode"), name,
                         lambda name=name: peer_json[name][1]))
    if "physics" in only:
        # A world of 1,000 bodies runs its 600 frames in a fifth of a second,
        # so one run of it swings with the machine: its rows take the median
        # of three worlds. A world of 5,000 takes some fifteen seconds.
        for n, reps in ((1000, PHYSICS_SMALL_WORLDS), (5000, None)):
            rows.append(("physics room %d bodies (ms/step)" % n,
                         lambda n=n, r=reps: bench(binary, "BM_Physics_RoomWorld/%d" % n, "ms_per_step", repetitions=r),
                         "library alone",
                         lambda n=n, r=reps: bench(binary, "BM_Physics_LibraryDirect/%d" % n, "ms_per_step",
                                                   repetitions=r)))

    load = open("/proc/loadavg").read().split()[:3]
    print("load average before: %s" % " ".join(load))
    times = {i: ([], []) for i in range(len(rows))}
    for r in range(args.rounds):
        for i, (_, ours, _, theirs) in enumerate(rows):
            times[i][0].append(ours())
            times[i][1].append(theirs())
        print("round %d of %d done" % (r + 1, args.rounds), file=sys.stderr)
    shutil.rmtree(workdir)
    load = open("/proc/loadavg").read().split()[:3]
    print("load average after: %s" % " ".join(load))
    print("| case | ours (ms CPU unless named) | peer | peer | ratio |")
    print("|---|---|---|---|---|")
    for i, (row, _, peer, _) in enumerate(rows):
        ours = statistics.median(times[i][0])
        theirs = statistics.median(times[i][1])
        print("| %s | %.3f | %s | %.3f | %.2fx |" % (row, ours, peer, theirs, ours / theirs if theirs else float("nan")))


if __name__ == "__main__":
    main()
