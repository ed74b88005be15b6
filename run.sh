#!/usr/bin/env bash
# Set up, build and run the runner: ./run.sh [-game FILE] [runner options]
# With -game, the runner without a game module (quillstep_plain) runs that
# game file; without it, the runner with the demo built in (quillstep). Only
# the runner that runs is built. The set-up's progress goes to standard error,
# so that standard output is the runner's alone.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
# -game counts where the runner takes it as an option, not as another
# option's value.
runner=quillstep
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -game) runner=quillstep_plain; break ;;
    -exit | -dir | -record | -playback | -output | -debugoutput | -sleepmargin | -debugport) i=$((i + 1)) ;;
    -profiledump) i=$((i + 2)) ;;
  esac
done
"$root/scripts/setup.sh" build/release "$runner" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_BUILD_TESTS=OFF -DQS_BUILD_BENCH=OFF >&2
exec "$root/build/release/$runner" "$@"
