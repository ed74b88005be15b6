#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: install missing Debian packages, then
# configure one build tree and build one of its targets ("all": everything).
#   setup.sh <build-dir> <target> <cmake options...>
#   setup.sh -h | --help    this text
# Each stage says what it does on standard output. The build shows its steps
# as one line that updates (step n of N) on a terminal and one line per step
# in a log; a failing step shows the compiler's output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/usage.sh"
case ${1:-} in -h | --help) qs_usage "$0"; exit 0 ;; esac
[ $# -ge 2 ] || qs_refuse "$0" "a build folder and a target are needed"
build=$1 target=$2
shift 2

echo "Checking the Debian packages the build needs"
missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$root/scripts/packages.txt"

# Runs apt-get with the arguments. While another program holds the package
# manager's lock (on a fresh machine, its first-boot upgrades often do), it
# says so once, then tries again every 5 seconds, 120 tries in all (10
# minutes). apt-get speaks English here, so that its lock is told from its
# other failures; its standard error is shown once it has run for good.
apt_get() {
  local errors tries=1
  errors=$(mktemp)
  until $sudo_cmd env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get "$@" 2>"$errors"; do
    if [ "$tries" -ge 120 ] || ! grep -qE "Could not get lock|is another process using it" "$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    if [ "$tries" -eq 1 ]; then
      echo "Waiting for the package manager: another program holds its lock (giving up after 10 minutes)"
    fi
    tries=$((tries + 1))
    sleep 5
  done
  cat "$errors" >&2
  rm -f "$errors"
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${#missing[@]} packages: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  apt_get update -q
  apt_get install -y -q "${missing[@]}"
fi

# One compiler cache per machine, outside the clone, with paths taken relative
# to the clone: a fresh clone elsewhere (CI) reuses what an earlier build made.
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillstep-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# A miss compiles once: the included files come from the compiler's own list
# (CMake asks for one) rather than a preprocessor run of its own, which costs a
# cold build a sixth of its compile time.
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
echo "Configuring $build (compiler cache: $CCACHE_DIR)"
mkdir -p "$root/$build"
# A tree configured with another C++ compiler than the one asked for starts
# afresh: CMake would drop the cache and with it the options given here.
cache="$root/$build/CMakeCache.txt"
for option in "$@"; do
  case $option in
    -DCMAKE_CXX_COMPILER=*)
      wanted=$(command -v "${option#*=}" || echo "${option#*=}")
      had=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache" 2>/dev/null || true)
      if [ -n "$had" ] && [ "$(readlink -f "$had")" != "$(readlink -f "$wanted")" ]; then
        rm -rf "$cache" "$root/$build/CMakeFiles"
      fi ;;
  esac
done
log="$root/$build/configure.log"
if ! cmake -S "$root" -B "$root/$build" -G Ninja "$@" >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
echo "Building $target in $build"
export NINJA_STATUS=${NINJA_STATUS:-"[step %f of %t] "}
# Three jobs a core (QS_JOBS: the cores to use), a GiB of memory each: beside
# eight programs writing to the disk, compiles waited a third of their time
# for headers read back from it, and nine of the tests' batches on two busy
# cores took 105-131 s with six or nine jobs where they took 148-207 s with
# three; on quiet cores the extra jobs only wait their turn.
source "$root/scripts/jobs.sh"
# A link with whole-program optimisation runs alone, with a job a core.
export QS_LINK_JOBS=$(qs_cores)
cmake --build "$root/$build" --target "$target" -j"$(qs_jobs 3 1024)"
