#!/usr/bin/env bash
# Fails, naming file and line, when a source file of src/ includes a layer
# that its own layer does not declare, when a layer's declaration uses a layer
# declared after it (the graph would have a cycle) or one that does not exist,
# when a folder of src/ is not declared, when a file outside src/Host/
# includes a host-system header, when a file's name begins with the prefix of
# another layer or with one that begins the files of another folder, when
# the layer graph in README.md differs from the declarations, and when a
# file other than src/Host/Host_Exit.cpp ends the process itself. Declarations
# are the qs_layer lines of the top-level CMakeLists.txt (bottom first) and
# its QS_MAIN_USES for src/Main.
#   check_layers.sh --write-readme   writes the graph into README.md instead
#   check_layers.sh -h | --help      this text
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/usage.sh"
qs_options "$0" "--write-readme" "$@"
cd "$root"

# The graph as README.md shows it: each layer with the layers it uses.
layer_graph() {
  awk '/^qs_layer\(/ {
    line = $0; sub(/^qs_layer\([[:space:]]*/, "", line)
    name = line; sub(/[[:space:]].*/, "", name)
    split(line, q, "\"")
    uses = q[2] == "" ? "-" : q[2]
    printf "    %-13s %s\n", name, uses
  }' CMakeLists.txt
}
readme_begin='<!-- layer graph: written by scripts/check_layers.sh --write-readme from the qs_layer lines -->'
readme_end='<!-- end of layer graph -->'
readme_graph() { awk -v b="$readme_begin" -v e="$readme_end" '$0 == e { inside = 0 } inside && NF { print } $0 == b { inside = 1 }' README.md; }
if [ "${1:-}" = "--write-readme" ]; then
  graph=$(layer_graph)
  awk -v b="$readme_begin" -v e="$readme_end" -v graph="$graph" '
    $0 == e { print ""; print graph; print ""; inside = 0 }
    !inside { print }
    $0 == b { inside = 1 }' README.md >README.md.new
  mv README.md.new README.md
  exit 0
fi
bad=0
if ! grep -qxF "$readme_begin" README.md || ! grep -qxF "$readme_end" README.md; then
  echo "README.md: the layer graph's marker lines are missing" >&2
  bad=1
elif [ "$(readme_graph)" != "$(layer_graph)" ]; then
  echo "README.md: the layer graph differs from the qs_layer lines of CMakeLists.txt; scripts/check_layers.sh --write-readme writes it" >&2
  bad=1
fi

# A file whose name begins with a layer's prefix belongs to that layer: the
# folder names, and the short prefixes some layers use.
declare -A prefix_layer=([Run]=Runner [DS]=DataStructure [GR]=Graphics)
for folder in src/*/; do
  folder=${folder%/}; folder=${folder#src/}
  prefix_layer[$folder]=$folder
done
while IFS= read -r file; do
  name=${file##*/}
  case $name in *_*) ;; *) continue ;; esac
  prefix=${name%%_*}
  layer=${file#src/}; layer=${layer%%/*}
  owner=${prefix_layer[$prefix]:-}
  if [ -n "$owner" ] && [ "$owner" != "$layer" ]; then
    echo "$file: the prefix $prefix names layer $owner; the file belongs there or needs a name of its own layer" >&2
    bad=1
  fi
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)
# A prefix belongs to one folder too: the one that holds most of the files
# it begins (a file without "_" is its own prefix). VM is the one shared: the
# bytecode's records live in Code, its loop in Interpreter.
shared_prefixes=" VM "
find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort | awk -F/ -v shared="$shared_prefixes" '
  function fail(msg) { print msg > "/dev/stderr"; bad = 1 }
  {
    name = $NF; sub(/\.(h|cpp|c)$/, "", name)
    prefix = index(name, "_") ? substr(name, 1, index(name, "_") - 1) : name
    if (index(shared, " " prefix " ")) next
    count[prefix, $2]++; files[prefix, $2] = files[prefix, $2] " " $0
    if (!((prefix, $2) in seen)) { seen[prefix, $2] = 1; folders[prefix] = folders[prefix] " " $2 }
  }
  END {
    for (prefix in folders) {
      n = split(substr(folders[prefix], 2), list, " ")
      if (n < 2) continue
      owner = ""; most = 0; tie = 0
      for (i = 1; i <= n; ++i) {
        c = count[prefix, list[i]]
        if (c > most) { owner = list[i]; most = c; tie = 0 } else if (c == most) tie = 1
      }
      for (i = 1; i <= n; ++i) {
        if (!tie && list[i] == owner) continue
        m = split(substr(files[prefix, list[i]], 2), f, " ")
        for (j = 1; j <= m; ++j)
          fail(f[j] ": the prefix " prefix " begins files of src/" (tie ? substr(folders[prefix], 2) : owner) " too; give the file a name of its own folder")
      }
    }
    exit bad
  }' || bad=1
# Headers of the host system: only src/Host/ may include them.
host_headers='^(SDL2?/|curl/|EGL/|GL/|GLES[0-9]*/|KHR/|sys/|unistd\.h|fcntl\.h|dirent\.h|dlfcn\.h|pthread\.h|signal\.h|poll\.h|netdb\.h|netinet/|arpa/|spawn\.h|termios\.h|pwd\.h|sched\.h|semaphore\.h|linux/|X11/|wayland|cdio/)'
folders=$(find src -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
includes() {
  grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' src game tools \
    --include='*.h' --include='*.cpp' --include='*.c' || true
}
awk -v host="$host_headers" -v folders="$folders" '
  function fail(msg) { print msg > "/dev/stderr"; bad = 1 }
  # The includes, one "file:line:text" each, after the declarations.
  FILENAME != "CMakeLists.txt" { rows[++count] = $0; next }
  # qs_layer(Name "Uses ..." "purpose")
  /^qs_layer\(/ {
    line = $0; sub(/^qs_layer\([[:space:]]*/, "", line)
    name = line; sub(/[[:space:]].*/, "", name)
    split(line, q, "\"")
    declare(name, q[2], FNR)
    next
  }
  /^set\(QS_MAIN_USES / {
    line = $0; sub(/^set\(QS_MAIN_USES[[:space:]]*/, "", line); sub(/\).*/, "", line)
    declare("Main", line, FNR)
  }
  function declare(name, uses, at,    n, list, i) {
    if (name in where) fail("CMakeLists.txt:" at ": layer " name " is declared twice")
    where[name] = at
    n = split(uses, list, /[[:space:]]+/)
    for (i = 1; i <= n; ++i) {
      if (list[i] == "") continue
      if (list[i] == name) fail("CMakeLists.txt:" at ": layer " name " uses itself")
      else if (!(list[i] in where)) {
        if (list[i] in isFolder) fail("CMakeLists.txt:" at ": layer " name " uses " list[i] ", declared after it: the layers would form a cycle")
        else fail("CMakeLists.txt:" at ": layer " name " uses " list[i] ", which is no folder of src/")
      }
      allowed[name, list[i]] = 1
      used[name, list[i]] = 0
    }
  }
  BEGIN {
    n = split(folders, f, "\n")
    for (i = 1; i <= n; ++i) isFolder[f[i]] = 1
  }
  END {
    for (folder in isFolder)
      if (!(folder in where)) fail("src/" folder ": the folder is not declared with qs_layer in CMakeLists.txt")
    for (i = 1; i <= count; ++i) {
      row = rows[i]
      if (row == "") continue
      file = row; sub(/:.*/, "", file)
      rest = substr(row, length(file) + 2)
      at = rest; sub(/:.*/, "", at)
      text = substr(rest, length(at) + 2)
      target = text; sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", target)
      angle = substr(target, 1, 1) == "<"
      target = substr(target, 2); sub(/[">].*/, "", target)
      split(file, parts, "/")
      own = parts[1] == "src" ? parts[2] : ""
      if (angle) {
        if (own != "Host" && target ~ host) fail(file ":" at ": host header <" target "> outside src/Host/")
        continue
      }
      if (own == "" || target !~ /\//) continue
      layer = target; sub(/\/.*/, "", layer)
      if (!(layer in isFolder) || layer == own) continue
      if ((own, layer) in allowed) { used[own, layer] = 1; continue }
      fail(file ":" at ": includes \"" target "\", but src/" own " does not declare " layer " (CMakeLists.txt:" where[own] ")")
    }
    for (key in used) if (!used[key]) {
      split(key, pair, SUBSEP)
      fail("CMakeLists.txt:" where[pair[1]] ": layer " pair[1] " declares " pair[2] " but includes nothing from it")
    }
    exit bad
  }
' CMakeLists.txt <(includes) || bad=1
# The process ends through Host_Exit alone, which finishes the running step's
# saves first: a call that ends it elsewhere would lose them.
while IFS= read -r hit; do
  echo "$hit: the process ends here without finishing the step's saves; end it with Host_Exit (src/Host/Host_Exit.h)" >&2
  bad=1
done < <(grep -rnE '(^|[^A-Za-z0-9_.>:])(std::|::)?(_exit|_Exit|exit|quick_exit)[[:space:]]*\(' src game \
  --include='*.h' --include='*.cpp' --include='*.c' | grep -v '^src/Host/Host_Exit\.cpp:' || true)
if [ "$bad" -ne 0 ]; then
  echo "Layer check failed: see the lines above." >&2
  exit 1
fi
