#!/usr/bin/env bash
# Set up, build and run the runner.
#   ./run.sh [-game FILE] [runner options]
#   ./run.sh -h | --help    this text (only as the first argument)
# With -game, the runner without a game module (quillstep_plain) runs that
# game file; without it, the runner with the demo built in (quillstep). Only
# the runner that runs is built (in build/release). The set-up's progress
# goes to standard error, so that standard output is the runner's alone.
# Every argument goes to the runner; those it does not know are the game's
# (README.md lists the runner's options). QS_JOBS=n names the cores the build
# uses (default: those it may run on).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/scripts/usage.sh"
case ${1:-} in -h | --help) qs_usage "$0"; exit 0 ;; esac
# -game counts where the runner takes it as an option, not as another
# option's value.
runner=quillstep
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -game) runner=quillstep_plain; break ;;
    -exit | -dir | -record | -playback | -output | -debugoutput | -sleepmargin | -debugport | -debugwait) i=$((i + 1)) ;;
    -profiledump) i=$((i + 2)) ;;
  esac
done
"$root/scripts/setup.sh" build/release "$runner" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_BUILD_TESTS=OFF -DQS_BUILD_BENCH=OFF >&2
exec "$root/build/release/$runner" "$@"
