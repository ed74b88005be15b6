# Sourced by the scripts that run work side by side.
# qs_cores: the cores to use: QS_JOBS, or those this process may run on.
qs_cores() {
  echo "${QS_JOBS:-$(nproc)}"
}
# qs_jobs <per core> <MiB each>: how many jobs to run at once on the cores
# to use, so many a core, and no more than the memory now available holds at
# that much each (one at least). Beside other programs' disk work a job spends much of its time
# waiting for pages the disk has to give back (headers, binaries pushed out
# of memory by the writes): the jobs beyond one a core keep the cores at work
# meanwhile, and on cores shared with other work each takes its share.
qs_jobs() {
  local per_core=$1 each=$2 cores available
  cores=$(qs_cores)
  available=$(awk '$1 == "MemAvailable:" { print int($2 / 1024) }' /proc/meminfo 2>/dev/null || true)
  local jobs=$((per_core * cores))
  if [[ $available =~ ^[0-9]+$ ]] && [ $((available / each)) -lt "$jobs" ]; then jobs=$((available / each)); fi
  echo $((jobs > 0 ? jobs : 1))
}
