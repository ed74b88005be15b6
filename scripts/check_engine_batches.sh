#!/usr/bin/env bash
# The files of an engine layer compile in batches, several to one translation
# unit, as scripts/engine_batches.txt groups them; a file sees there what the
# files before it in its batch declared. Fails, naming the files:
# - when a batched file leaves a macro defined (an #undef at its end ends it);
# - with the layers' archives of a build (./test.sh gives its sanitizer
#   build's), when two files of one batch define an internal name (static, or
#   in an unnamed namespace) alike, or one defines internally a name that the
#   other defines for the whole program: in a batch the two are one
#   redefinition or, with other parameters, one overload set whose calls may
#   take the other file's function. The names and their files come from the
#   objects' symbols and line tables, which name each symbol's own file in a
#   batch's object as in a file's.
#   check_engine_batches.sh [library.a...]
#   check_engine_batches.sh --plan library.a...
#   check_engine_batches.sh -h | --help    this text
# --plan writes scripts/engine_batches.txt anew: each layer's files in path
# order, each in the first batch of up to eight that holds no clash with it,
# except a file that leaves a macro defined, which compiles alone, as does a
# file the plan does not name (a new one, until the plan is written again).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/usage.sh"
qs_options "$0" "--plan" "$@"
cd "$root"
plan_file=scripts/engine_batches.txt
plan=0
if [ "${1:-}" = "--plan" ]; then
  plan=1
  shift
fi

# Every engine source file with the macros it leaves defined.
mapfile -t sources < <(find src -name '*.cpp' -o -name '*.c' | grep -v '^src/Main/' | sort)
macros=$(awk '
  function finish() {
    for (m in defined) if (!(m in undefined))
      print current ":" defined[m] ": the macro " m " stays defined for the next file of its batch"
  }
  FNR == 1 { finish(); current = FILENAME; delete defined; delete undefined }
  /^[[:space:]]*#[[:space:]]*define[[:space:]]/ {
    name = $0; sub(/^[[:space:]]*#[[:space:]]*define[[:space:]]+/, "", name); sub(/[^A-Za-z0-9_].*/, "", name)
    if (!(name in defined)) defined[name] = FNR
  }
  /^[[:space:]]*#[[:space:]]*undef[[:space:]]/ {
    name = $0; sub(/^[[:space:]]*#[[:space:]]*undef[[:space:]]+/, "", name); sub(/[^A-Za-z0-9_].*/, "", name)
    undefined[name] = 1
  }
  END { finish() }
' "${sources[@]}")

# Lines "library name file local|global" for the names the files define.
names() {
  { for archive in "$@"; do
    nm -l -C --defined-only "$archive" 2>/dev/null | awk -F '\t' -v archive="$(basename "$archive")" '
      NF < 2 { next }
      {
        type = substr($1, 18, 1)
        if (type !~ /^[tdbrTDBR]$/) next
        name = substr($1, 20)
        file = $2; sub(/:[0-9]+$/, "", file)
        if (file !~ /\.(cpp|c)$/) next
        sub(/.*\/src\//, "src/", file)
        # Compiler-made symbols, and names inside a function or a lambda,
        # which their enclosing function makes unique.
        if (name ~ /^(_GLOBAL__|_sub_[ID]_|__static_initialization|__tcf_|__odr_asan|__asan|__sanitizer|guard variable|\.)/) next
        gsub(/\(anonymous namespace\)::/, "", name)
        if (name ~ /\)::|\{lambda|\{unnamed/) next
        sub(/[(<].*/, "", name)
        sub(/.* /, "", name)  # the result type of a template function
        print archive, name, file, (type ~ /[tdbr]/ ? "local" : "global")
      }'
  done
  # Names that leave no symbol (constants folded into their uses, types), from
  # the definitions at the start of a line at file scope. Aliases are left
  # out: files often give one name to the same type, which a batch allows.
  awk '
    FNR == 1 { split(FILENAME, part, "/"); archive = "libqs_" tolower(part[2]) ".a" }
    /^(static |inline |constexpr |const )+[^(]*[=;{]/ || /^(struct|class|union|enum|enum class) [A-Za-z_]/ {
      line = $0
      if (line ~ /^(struct|class|union|enum) /) {
        if (line ~ /;$/) next  # a declaration only
        sub(/^(struct|class|union|enum class|enum) +/, "", line)
        if (line !~ /^[A-Za-z_][A-Za-z0-9_]*([ :{=]|$)/) next  # a specialisation or a qualified name
        sub(/[^A-Za-z0-9_].*/, "", line)
      } else {
        sub(/[=;{].*/, "", line); sub(/(\[[^]]*\])+ *$/, "", line); sub(/ +$/, "", line)
        sub(/.*[^A-Za-z0-9_]/, "", line)
      }
      if (line != "") print archive, line, FILENAME, "local"
    }' "${sources[@]}"
  } | sort -u
}

if [ "$plan" -eq 1 ]; then
  [ $# -gt 0 ] || { echo "check_engine_batches.sh --plan needs the engine's archives" >&2; exit 2; }
  {
    echo "# The batch each engine source file compiles in (CMakeLists.txt), written by"
    echo "# scripts/check_engine_batches.sh --plan from the sanitizer build's objects."
    echo "# A file not named here compiles alone."
    { names "$@" | sed 's/^/N /'
      printf '%s\n' "${sources[@]}" | sed 's/^/F /'
      printf '%s\n' "$macros" | sed -nE 's/^([^:]+):.*/M \1/p'
    } | awk '
      $1 == "N" { key = $3; holders[key] = holders[key] " " $4; if ($5 == "local") internal[key, $4] = 1; next }
      $1 == "M" { leaky[$2] = 1; next }
      $1 == "F" { files[++count] = $2 }
      END {
        # Files clash when one defines internally a name the other defines.
        for (key in holders) {
          n = split(holders[key], h, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= n; j++)
            if (h[i] != h[j] && ((key, h[i]) in internal || (key, h[j]) in internal)) clash[h[i], h[j]] = 1
        }
        for (i = 1; i <= count; i++) {
          f = files[i]
          if (f in leaky) continue
          split(f, parts, "/"); layer = tolower(parts[2])
          for (b = 1; b <= batches[layer]; b++) {
            if (size[layer, b] >= 8) continue
            ok = 1
            for (k = 1; k <= size[layer, b] && ok; k++) if ((f, member[layer, b, k]) in clash) ok = 0
            if (ok) break
          }
          if (b > batches[layer]) batches[layer] = b
          member[layer, b, ++size[layer, b]] = f
          print f, layer "_" b
        }
      }'
  } >"$plan_file"
  echo "wrote $plan_file"
  exit 0
fi

bad=0
# Macros left defined by planned files.
leaks=$(printf '%s\n' "$macros" | awk 'NR == FNR { planned[$1] = 1; next } { f = $0; sub(/:.*/, "", f) } f in planned' \
  <(sed -nE 's/^(src\/[^[:space:]]+).*/\1/p' "$plan_file") - || true)
[ -n "$leaks" ] && { echo "$leaks" >&2; bad=1; }

if [ $# -gt 0 ]; then
  clashes=$({ names "$@" | sed 's/^/N /'; sed -nE 's/^(src\/[^[:space:]]+)[[:space:]]+([^[:space:]]+).*/P \1 \2/p' "$plan_file"; } | awk '
    $1 == "P" { batch[$2] = $3; next }
    { key = $3; if ($4 in batch) { holders[key] = holders[key] " " $4; if ($5 == "local") internal[key, $4] = 1 } }
    END {
      for (key in holders) {
        n = split(holders[key], h, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
          if (h[i] != h[j] && batch[h[i]] == batch[h[j]] && ((key, h[i]) in internal || (key, h[j]) in internal))
            print "batch " batch[h[i]] ": " key " is defined in " h[i] " and " h[j]
      }
    }' | sort -u)
  [ -n "$clashes" ] && { echo "$clashes" >&2; bad=1; }
fi

if [ "$bad" -ne 0 ]; then
  echo "Engine batch check failed: #undef a macro at the end of its file, rename a clash, or write the batches anew with scripts/check_engine_batches.sh --plan build/asan/libqs_*.a (scripts/check_engine_batches.sh)." >&2
  exit 1
fi
