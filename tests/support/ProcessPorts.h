#pragma once
// The ports a process of the tests bound, read from /proc: a runner binds
// port 0 (a port the system chooses) and the test asks afterwards which it
// got, so no other socket can take it in between.

// Python: `python3 <script> <pid> tcp|udp` prints the lowest port that
// process (or a child of it) listens on (tcp) or is bound to (udp); nothing
// when there is none.
inline constexpr const char* kPortOfScript = R"(import os, sys
pid, proto = sys.argv[1], sys.argv[2]
pids = [pid]
try:
    for task in os.listdir('/proc/%s/task' % pid):
        pids += open('/proc/%s/task/%s/children' % (pid, task)).read().split()
except OSError:
    pass
inodes = set()
for p in pids:
    try:
        fds = os.listdir('/proc/%s/fd' % p)
    except OSError:
        continue
    for fd in fds:
        try:
            target = os.readlink('/proc/%s/fd/%s' % (p, fd))
        except OSError:
            continue
        if target.startswith('socket:['):
            inodes.add(target[8:-1])
ports = []
for table in ('/proc/net/' + proto, '/proc/net/' + proto + '6'):
    try:
        lines = open(table).read().splitlines()[1:]
    except OSError:
        continue
    for line in lines:
        fields = line.split()
        if fields[9] in inodes and (proto == 'udp' or fields[3] == '0A'):
            ports.append(int(fields[1].split(':')[1], 16))
if ports:
    print(min(ports))
)";
