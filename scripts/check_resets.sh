#!/usr/bin/env bash
# Fails, naming the file, when a source file of src/ keeps mutable state of
# its own (a file-scope or function-static variable in .data, .bss or their
# thread-local forms) that the reset of its layer does not reach, unless
# scripts/reset_exempt.txt names the file with the kind of state it keeps and
# why that kind needs no reset. The reset of layer L is src/L/L_Reset.cpp; it
# reaches a file when it uses a function or variable the file defines, or
# uses one of a file that does. The runner's hooks, which Engine_Reset
# installs first, reach the files whose hook setters they call.
#   check_resets.sh <library.a>...   (the engine's layer archives)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exempt="$root/scripts/reset_exempt.txt"
folders=$(find "$root/src" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
sources=$(cd "$root" && find src -name '*.cpp' -o -name '*.c' | sort)

for archive in "$@"; do
  echo "ARCHIVE $(basename "$archive")"
  objdump -t "$archive"
done | awk -v folders="$folders" -v sources="$sources" -v exemptFile="$exempt" '
  function fail(msg) { print msg > "/dev/stderr"; bad = 1 }
  BEGIN {
    n = split(folders, f, "\n")
    for (i = 1; i <= n; ++i) layerOf["libqs_" tolower(f[i]) ".a"] = f[i]
    n = split(sources, s, "\n")
    for (i = 1; i <= n; ++i) {
      base = s[i]; sub(/.*\//, "", base)
      split(s[i], parts, "/")
      sourceOf[parts[2], base ".o"] = s[i]
    }
    while ((getline line < exemptFile) > 0) {
      if (line ~ /^[[:space:]]*(#|$)/) continue
      split(line, w, /[[:space:]]+/)
      exempted[w[1]] = 1
    }
  }
  /^ARCHIVE / { layer = layerOf[$2]; next }
  /^In archive|^SYMBOL TABLE|^$/ { next }
  / file format / { member = $1; sub(/:$/, "", member); key = layer SUBSEP member; members[key] = 1; next }
  {
    # VALUE FLAGS... SECTION SIZE NAME
    for (i = 2; i <= NF; ++i) if ($i ~ /^[.*]/) break
    if (i > NF) next
    section = $i; name = $NF
    flags = ""; for (j = 2; j < i; ++j) flags = flags $j
    if (section == "*UND*") { uses[key] = uses[key] " " name; next }
    if (flags ~ /[gu]/ && !(name in definer)) definer[name] = key
    if (flags !~ /O/) next
    if (section !~ /^\.(bss|data|tbss|tdata)($|\.)/ || section ~ /^\.data\.rel\.ro/) next
    if (name ~ /^(_ZGV|_ZTV|_ZTI|_ZTS|_ZTT)|__odr_asan|^__asan|^__ubsan|^___asan|^__sancov|^DW\.ref\./) next
    state[key] = state[key] " " name
  }
  # The files a reset object reaches: what it uses, and what those use.
  function reach(from, depth,    list, n, i, to) {
    if (depth > 2 || (from in seen)) return
    seen[from] = 1
    reached[from] = 1
    n = split(uses[from], list, " ")
    for (i = 1; i <= n; ++i) {
      if (!(list[i] in definer)) continue
      to = definer[list[i]]
      reached[to] = 1
      reach(to, depth + 1)
    }
  }
  END {
    for (key in members) {
      split(key, k, SUBSEP)
      if (k[2] == k[1] "_Reset.cpp.o" || k[2] == "Runner_Hooks.cpp.o") {
        delete seen
        delete reached
        reach(key, k[2] == "Runner_Hooks.cpp.o" ? 2 : 1)
        for (r in reached) { split(r, rr, SUBSEP); if (rr[1] == k[1] || k[2] == "Runner_Hooks.cpp.o") covered[r] = 1 }
      }
    }
    for (key in state) {
      split(key, k, SUBSEP)
      file = sourceOf[k[1], k[2]]
      if (file == "") file = "src/" k[1] "/" k[2]
      if ((key in covered) || (file in exempted)) continue
      fail(file ": keeps state (" substr(state[key], 2, 120) ") that no reset of src/" k[1] " reaches; reset it in src/" k[1] "/" k[1] "_Reset.cpp or give its kind and why it needs none in scripts/reset_exempt.txt")
    }
    exit bad
  }'
