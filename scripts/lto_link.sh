#!/usr/bin/env bash
# Links a program of an optimised build with whole-program optimisation: the
# build's linker launcher (CMakeLists.txt), run in ninja's console pool, so
# one such link runs at a time and writes to the terminal as it goes.
#   lto_link.sh <compiler id: GNU or Clang> <link command...>
#   lto_link.sh -h | --help    this text
# The link optimises with QS_LINK_JOBS processes at once (setup.sh gives the
# cores QS_JOBS names; default: the cores this process may run on), where the
# compiler would take every core of the machine. It says which program it
# links and how long it has taken: on a terminal as one line that updates
# every second, in a log as one line when it starts and one when it ends.
# With GCC the line gives the stage too: the analysis of the whole program,
# then how many of its parts have been optimised, then the final link.
set -euo pipefail
source "$(dirname "$0")/usage.sh"
case ${1:-} in -h | --help) qs_usage "$0"; exit 0 ;; esac
[ $# -ge 2 ] || qs_refuse "$0" "a compiler id and a link command are needed"
compiler=$1
shift
jobs=${QS_LINK_JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || qs_refuse "$0" "QS_LINK_JOBS=$jobs is not a number of jobs"
program=program previous=
for arg in "$@"; do
  [ "$previous" = -o ] && program=$(basename "$arg")
  previous=$arg
done
case $compiler in
  GNU) jobs_option=(-flto="$jobs") ;;
  Clang)
    if [[ " $* " == *" -fuse-ld=lld "* ]]; then jobs_option=(-Wl,--thinlto-jobs="$jobs")
    else jobs_option=(-Wl,-plugin-opt,jobs="$jobs"); fi ;;
  *) jobs_option=() ;;
esac

# GCC's temporary files of this link alone, read for its stage.
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
TMPDIR=$temp "$@" ${jobs_option[@]+"${jobs_option[@]}"} &
link=$!

# The stage of a GCC link, from its temporary files. Once the analysis is
# done, the driver writes a makefile (<name>.mk) with a target for each part
# to optimise, which stays to the end of the link; each optimised part is
# written as <name>.ltrans<n>.ltrans.o, all removed once the program is
# written. (The list of parts the analysis writes, <name>.ltrans.out, is
# removed as soon as it is read: a look once a second does not see it.) A
# link with one job has no makefile: its parts (<name>.ltrans<n>.o, each
# removed once optimised) are all written before the first is optimised, so
# the parts are those whose input or output is there. The counts are kept
# from look to look, the highest seen.
parts=0 done_parts=0 stage=
look() {
  [ "$compiler" = GNU ] || return 0
  local plan now=0
  plan=$(compgen -G "$temp/*.mk" | head -1 || true)
  if [ -n "$plan" ]; then
    now=$(grep -c '\.ltrans\.o:$' "$plan" || true)
  elif compgen -G "$temp/*.ltrans*.ltrans.o" >/dev/null; then
    now=$(compgen -G "$temp/*.ltrans[0-9]*.o" | sed 's/\.ltrans\.o$//; s/\.o$//' | sort -u | wc -l || true)
  fi
  [ "$now" -le "$parts" ] || parts=$now
  now=$(compgen -G "$temp/*.ltrans*.ltrans.o" | wc -l || true)
  [ "$now" -le "$done_parts" ] || done_parts=$now
  if [ "$parts" -eq 0 ]; then stage=", analysing the whole program"
  elif [ "$done_parts" -lt "$parts" ]; then stage=", optimised $done_parts of $parts parts"
  else stage=", final link"; fi
}

start=$SECONDS
elapsed() { printf '%d:%02d' $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)); }
if [ -t 1 ]; then
  while kill -0 "$link" 2>/dev/null; do
    look
    printf '\r\033[Klinking %s (%d jobs)%s, %s' "$program" "$jobs" "$stage" "$(elapsed)"
    sleep 1
  done
  printf '\r\033[K'
else
  echo "linking $program ($jobs jobs)"
fi
status=0
wait "$link" || status=$?
if [ "$status" = 0 ]; then
  echo "linked $program in $(elapsed) ($jobs jobs)"
else
  echo "linking $program failed after $(elapsed)"
fi
exit "$status"
