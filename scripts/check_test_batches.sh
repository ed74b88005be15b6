#!/usr/bin/env bash
# The files of quillstep_tests compile in batches, several to one translation
# unit (tests/CMakeLists.txt). Fails, naming the file, when a test file does
# not keep its own names to itself there: everything after its includes must
# sit in `namespace QS_FILE_ID { ... }` (a name unique to the file), with no
# include after the namespace opens and nothing but comments, blank lines and
# #undef after it closes, and a macro it defines must be undefined again
# before the next file of its batch begins. The support files (not *_test.cpp)
# compile alone and are not checked.
#   check_test_batches.sh            (-h or --help: this text)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/usage.sh"
qs_options "$0" "" "$@"
cd "$root"

open='namespace QS_FILE_ID {'
close='}  // namespace QS_FILE_ID'
mapfile -t files < <({
  find tests -name '*.cpp' | grep -vE '^tests/(fuzz|runners|game|libraries|programs|support)/'
  find tests/support -name '*_test.cpp'
} | sort)
awk -v open="$open" -v closing="$close" '
  function fail(msg) { print current ": " msg > "/dev/stderr"; bad = 1 }
  function finish() {
    if (current == "") return
    if (!opened) fail("its content after the includes is not in \"" open "\"")
    else if (!closed) fail("the last code line is not \"" closing "\"")
    for (m in defined) if (!(m in undefined)) fail("the macro " m " is not #undef-ined at the end")
  }
  FNR == 1 {
    finish()
    current = FILENAME; opened = 0; closed = 0; comment = 0; cont = 0
    delete defined; delete undefined
  }
  {
    line = $0; sub(/^[[:space:]]+/, "", line); sub(/[[:space:]]+$/, "", line)
    if (cont) { cont = line ~ /\\$/; next }
    if (comment) { if (line ~ /\*\//) comment = 0; next }
    if (line == "" || line ~ /^\/\//) next
    if (line ~ /^\/\*/) { comment = line !~ /\*\//; next }
    if (line ~ /^#[[:space:]]*define[[:space:]]/) {
      name = line; sub(/^#[[:space:]]*define[[:space:]]+/, "", name); sub(/[^A-Za-z0-9_].*/, "", name)
      defined[name] = FNR
    } else if (line ~ /^#[[:space:]]*undef[[:space:]]/) {
      name = line; sub(/^#[[:space:]]*undef[[:space:]]+/, "", name); sub(/[^A-Za-z0-9_].*/, "", name)
      undefined[name] = FNR
      next
    } else if (line ~ /^#[[:space:]]*include/ && opened) {
      fail("line " FNR ": an include inside the file'"'"'s namespace")
    }
    if (line ~ /^#/) { cont = line ~ /\\$/; next }
    if (!opened) {
      if ($0 == open) opened = 1
      else { fail("line " FNR ": code before \"" open "\""); opened = 1 }
      next
    }
    closed = $0 == closing
  }
  END { finish(); exit bad }
' "${files[@]}" || {
  echo "Test batch check failed: see the lines above (scripts/check_test_batches.sh)." >&2
  exit 1
}
