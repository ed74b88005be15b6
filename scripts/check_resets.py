#!/usr/bin/env python3
"""Fails, naming the variable and its file, when a mutable variable of src/
(at namespace or file scope, or static in a function, in .data, .bss or their
thread-local forms) is neither reached by the reset of its own layer nor
listed in scripts/reset_exempt.txt with the reason it needs none.

The reset of layer L is the functions of src/L/L_Reset.cpp. It reaches a
variable that one of them, or a function of layer L that they call (also
through the layer's own read-only tables), reads or writes, as the archives'
relocations and calls show. Calls into other layers, and hooks, reach
nothing: each layer resets its own state. An exemption that names no such
variable, or one the reset already reaches, fails too, so the list stays true.
An object that several files compile into (a batch) names each symbol's file
by its line tables and debug information.
  check_resets.py <library.a>...   (the engine's layer archives)
"""
import argparse
import bisect
import collections
import os
import re
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXEMPT = os.path.join(ROOT, "scripts", "reset_exempt.txt")
MUTABLE = re.compile(r"^\.(bss|data|tbss|tdata)($|\.)")
READ_ONLY = re.compile(r"^\.(rodata|data\.rel\.ro)($|\.)")
# __unnamed_<n> are clang's sanitizer records (source locations, type descriptors).
NOT_STATE = re.compile(r"^(_ZGV|_ZTV|_ZTI|_ZTS|_ZTT|_ZSt|_ZNSt|_ZN9__gnu_cxx|__odr_asan|__asan|___asan|__sancov|__unnamed_|DW\.ref\.|\.)")
DROP = r"""/^RELOCATION RECORDS FOR \[/ { skip = $4 !~ /^\[\.(text|rodata|data\.rel\.ro)/ } / file format / { skip = 0 } !skip"""
# A call or address in the same section needs no relocation: the disassembly
# names its target. Printed as "member function target".
DIRECT = r"""/ file format / { member = $1; sub(/:$/, "", member) }
/^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/[<>:]/, "", fn) }
/^ +[0-9a-f]+:\t.*<[^+>]*>$/ { t = $NF; gsub(/[<>]/, "", t); if (t != fn) print member, fn, t }"""
NM_LINE = re.compile(r"^[0-9a-f]{16} \S (\S+)\t(.+):\d+$")
# Variables with storage of their own, from the debug information, printed as
# "name member file": the linkage name, or at a unit's top level (outside any
# function or namespace) the name, which is then the symbol's own.
VARIABLES = r"""function finish() {
  if (tag == "DW_TAG_variable" && location && file != "" && (linkage != "" || (name != "" && depth == top)))
    print (linkage != "" ? linkage : name) "\t" member "\t" file
  tag = ""; linkage = ""; name = ""; file = ""; location = 0
}
/\):[ \t]+file format / { finish(); member = $0; sub(/^.*\(/, "", member); sub(/\):.*$/, "", member); next }
/^0x[0-9a-f]+: +DW_TAG_/ { finish(); tag = $2; depth = index($0, "DW_TAG_"); if (tag == "DW_TAG_compile_unit") top = depth + 2; next }
/^ +DW_AT_name\t/ { name = $0; sub(/^[^(]*\("/, "", name); sub(/"\)$/, "", name); next }
/^ +DW_AT_linkage_name\t/ { linkage = $0; sub(/^[^(]*\("/, "", linkage); sub(/"\)$/, "", linkage); next }
/^ +DW_AT_decl_file\t/ { file = $0; sub(/^[^(]*\("/, "", file); sub(/"\)$/, "", file); next }
/^ +DW_AT_location\t/ { location = 1 }
END { finish() }"""
LAYER_INCLUDE = re.compile(r"/layers/(\w+)/\1/(.+)$")
SYMBOL = re.compile(r"^([0-9a-f]{16}) (.{7}) (\S+)\t([0-9a-f]{16}) (.*)$")
RELOCATION = re.compile(r"^([0-9a-f]{16}) (\S+)\s+(.*?)(?:([+-])0x([0-9a-f]+))?$")

# The layers' folders by their archives' names, and each file of a layer by
# the name of the object it compiles to alone.
FOLDERS = {d.lower(): d for d in os.listdir(os.path.join(ROOT, "src")) if os.path.isdir(os.path.join(ROOT, "src", d))}
SOURCES = {}
for _folder, _, _files in os.walk(os.path.join(ROOT, "src")):
    for _f in _files:
        _rel = os.path.relpath(os.path.join(_folder, _f), ROOT)
        SOURCES[(_rel.split("/")[1], _f + ".o")] = _rel


class Object:
    def __init__(self, layer, member):
        self.layer, self.member = layer, member
        self.files = {}  # name: the source file that defines it, as the compiler named it
        self.symbols = {}  # name: (section, start, size, kind)
        self.exported = set()  # the names other objects can refer to
        self.by_section = {}  # section: sorted [(start, end, name)]
        self.relocations = {}  # section: sorted [(offset, target, addend, pc)]
        self.direct = {}  # function: [what it calls or takes the address of in its own section]
        self.starts = {}  # section: {start: name}

    def finish(self):
        for name, (section, start, size, kind) in self.symbols.items():
            if kind in "FO":
                self.by_section.setdefault(section, []).append((start, start + max(size, 1), name))
        for section, spans in self.by_section.items():
            spans.sort()
            self.starts[section] = {start: name for start, _, name in spans}
        for rows in self.relocations.values():
            rows.sort()

    def source(self, name):
        """The file of src/ that defines symbol name: the one this object
        compiles alone, or in a batch's object the file its line tables or
        debug information name. A function's static goes with its function,
        so one defined in a header is named by the header either way."""
        folder = FOLDERS[self.layer]
        path = self.files.get(name)
        if path is None and name.startswith("_ZZ"):
            # The function's name is the encoding between "_ZZ" and the E
            # before the static's own name.
            ends = [i for i, c in enumerate(name) if c == "E"]
            path = next((self.files["_Z" + name[3:i]] for i in reversed(ends) if "_Z" + name[3:i] in self.files), None)
        alone = SOURCES.get((folder, self.member))
        if alone and (path is None or path.endswith((".c", ".cpp"))):
            return alone
        if path is None:
            return "src/%s/%s" % (folder, self.member[:-2])
        # The path is the compiler's, in whichever clone the cached object was
        # made: a header through its layer's include folder, or a file of src/.
        header = LAYER_INCLUDE.search(path)
        if header:
            return "src/%s/%s" % (header.group(1), header.group(2))
        return "src/" + ("/" + path).rsplit("/src/", 1)[-1]

    def symbol_at(self, section, address):
        spans = self.by_section.get(section, [])
        i = bisect.bisect_right(spans, (address, float("inf"), "")) - 1
        if i >= 0 and spans[i][0] <= address < spans[i][1]:
            return spans[i][2]
        return None

    def references(self, name):
        """The (object-local) targets that the bytes of symbol name refer to."""
        section, start, size, _ = self.symbols[name]
        # Only a target in the same section can be one without relocation:
        # objdump names the unrelocated target of any other call after
        # whatever symbol of the object sits at that offset.
        yield from (t for t in self.direct.get(name, ()) if t in self.symbols and self.symbols[t][0] == section)
        rows = self.relocations.get(section, [])
        i = bisect.bisect_left(rows, (start,))
        while i < len(rows) and rows[i][0] < start + size:
            _, target, addend, pc = rows[i]
            i += 1
            if target in self.by_section:  # a section and an offset: a file-local symbol
                # A relative operand's addend is less its distance to the end
                # of the instruction: 4, or more where an immediate follows.
                # A variable's start is the likelier reading: clang counts a
                # sanitized variable's red zone in its size, so a nearer delta
                # can fall inside the variable before it.
                deltas = (4, 5, 6, 8) if pc else (0,)
                starts = self.starts.get(target, {})
                found = next((starts[addend + d] for d in deltas if addend + d in starts), None)
                for delta in deltas if found is None else ():
                    found = self.symbol_at(target, addend + delta)
                    if found:
                        break
                yield found
            else:
                yield target


def filtered(command, script):
    """The output of command as the awk script leaves it."""
    dump = subprocess.Popen(command, stdout=subprocess.PIPE)
    text = subprocess.run(["awk", script], stdin=dump.stdout, capture_output=True, text=True, check=True).stdout
    if dump.wait() != 0:
        sys.exit("%s failed on %s" % (command[0], command[-1]))
    return text


def read_archive(path):
    layer = os.path.basename(path)[len("libqs_"):-len(".a")]
    # The relocations of debug information and of ASan's tables are most of the
    # output and say nothing here: awk drops them before they are parsed.
    text = filtered(["objdump", "-t", "-r", path], DROP)
    objects, current, section = [], None, None
    for line in text.splitlines():
        if section is False and line[:1] != "R" and not line.endswith("x86-64"):
            continue  # relocations of a section that holds no code or table
        if line.endswith("file format elf64-x86-64"):
            current = Object(layer, line.split(":")[0])
            objects.append(current)
            section = None
            continue
        if current is None:
            continue
        if line.startswith("RELOCATION RECORDS FOR ["):
            section = line[len("RELOCATION RECORDS FOR ["):-2]
            if section.startswith(".text") or READ_ONLY.match(section):
                current.relocations.setdefault(section, [])
            else:
                section = False
            continue
        if section is None:
            m = SYMBOL.match(line)
            if m:
                flags, sec, name = m.group(2), m.group(3), m.group(5)
                if sec == "*UND*" or "d" in flags or "f" in flags or name in current.symbols:
                    continue
                kind = "F" if "F" in flags else "O" if "O" in flags else "-"
                current.symbols[name] = (sec, int(m.group(1), 16), int(m.group(4), 16), kind)
                if flags[0] in "gu" or flags[1] == "w":
                    current.exported.add(name)
            continue
        m = RELOCATION.match(line)
        if m:
            addend = int(m.group(5), 16) if m.group(5) else 0
            if m.group(4) == "-":
                addend = -addend
            current.relocations[section].append((int(m.group(1), 16), m.group(3), addend, "PC" in m.group(2) or "PLT" in m.group(2)))
    by_member = {o.member: o for o in objects}
    # Where each function has a section of its own (the sanitizer build), a
    # call or address in a function always carries a relocation; only a
    # section of several functions needs its code read.
    # (Names at one address, as a constructor's two, are one function.)
    if any(count > 1 for o in objects
           for count in collections.Counter(
               section for section, _ in {(s[0], s[1]) for s in o.symbols.values() if s[3] == "F"}).values()):
        for line in filtered(["objdump", "-d", "--no-show-raw-insn", path], DIRECT).splitlines():
            member, function, target = line.split(" ")
            if member in by_member:
                by_member[member].direct.setdefault(function, []).append(target)
    read_sources(path, by_member)
    for o in objects:
        o.finish()
    return objects


def read_sources(path, by_member):
    """The source file of each symbol of the archive's objects: functions
    from the line tables, variables from the debug information (a static of a
    function is found by its function, in Object.source)."""
    member = None
    for line in subprocess.run(["nm", "-l", "--defined-only", path], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        if line.endswith(":") and "\t" not in line:
            member = by_member.get(line[:-1])
            continue
        m = NM_LINE.match(line)
        if m and member:
            member.files.setdefault(m.group(1), m.group(2))
    for line in filtered(["llvm-dwarfdump", "--debug-info", path], VARIABLES).splitlines():
        name, member, source = line.split("\t")
        if member in by_member:
            by_member[member].files.setdefault(name, source)


def demangle(names):
    return subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                          check=True).stdout.splitlines()


def short_name(demangled):
    # clang tags a variable of a tagged type ([abi:cxx11]) where gcc does not.
    name = demangled.replace("(anonymous namespace)::", "").replace("[abi:cxx11]", "")
    previous = None
    while previous != name:  # drop parameter lists, innermost first
        previous = name
        name = re.sub(r"\([^()]*\)( const)?", "", name)
    return name.replace(" ", "")


def main(archives):
    archives = [a for a in archives if os.path.basename(a)[len("libqs_"):-len(".a")] in FOLDERS]
    with ProcessPoolExecutor(max_workers=4) as pool:
        per_archive = list(pool.map(read_archive, archives))
    found = []
    folded = []  # function statics the compiler made at build time: read-only
    for objects in per_archive:
        layer = FOLDERS[objects[0].layer] if objects else None
        # Global definitions of the layer: name -> object (the first, for inline ones).
        definer = {}
        for o in objects:
            for name in sorted(o.exported):
                definer.setdefault(name, o)
        reached = set()
        seen = set()
        reset = "src/%s/%s_Reset.cpp" % (layer, layer)
        stack = [(o, name) for o in objects for name, s in o.symbols.items()
                 if s[3] == "F" and o.source(name) == reset]
        while stack:
            o, name = stack.pop()
            if (o.member, name) in seen:
                continue
            seen.add((o.member, name))
            for target in o.references(name):
                if target is None:
                    continue
                owner = o if target in o.symbols else definer.get(target)
                if owner is None:
                    continue  # another layer's or the library's
                section, _, _, kind = owner.symbols[target]
                if kind == "O" and MUTABLE.match(section) and not section.startswith(".data.rel.ro"):
                    reached.add((owner.member, target))
                elif kind == "O" and READ_ONLY.match(section) or kind == "F":
                    stack.append((owner, target))
        for o in objects:
            for name, (section, _, _, kind) in o.symbols.items():
                if kind == "O" and READ_ONLY.match(section) and name.startswith("_ZZ"):
                    folded.append((o.source(name), name))
                if kind != "O" or not MUTABLE.match(section) or section.startswith(".data.rel.ro") or NOT_STATE.match(name):
                    continue
                if name in o.exported and definer.get(name) is not o:
                    continue  # an inline variable: counted where first defined
                found.append((o.source(name), name, (o.member, name) in reached))

    variables = {}
    for (source, _, is_reset), d in zip(found, demangle(n for _, n, _ in found)):
        variables[(source, short_name(d))] = is_reset
    # A constant made once at run time by one compiler may be made at build
    # time by another (clang folds more): its exemption stays true.
    constants = {(source, short_name(d)) for (source, _), d in zip(folded, demangle(n for _, n in folded))}

    exempt = {}
    bad = False
    with open(EXEMPT) as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            words = line.split(None, 2)
            if len(words) < 3:
                print("scripts/reset_exempt.txt:%d: give the file, the variable and why it needs no reset" % number, file=sys.stderr)
                bad = True
                continue
            key = (words[0], words[1])
            exempt[key] = number
            if key not in variables and key not in constants:
                print("scripts/reset_exempt.txt:%d: %s has no mutable variable %s; remove the line" % (number, words[0], words[1]), file=sys.stderr)
                bad = True
            elif variables.get(key):
                print("scripts/reset_exempt.txt:%d: %s %s is reset by its layer; remove the line" % (number, words[0], words[1]), file=sys.stderr)
                bad = True
    for (source, name), is_reset in sorted(variables.items()):
        if is_reset or (source, name) in exempt:
            continue
        layer = source.split("/")[1]
        print("%s: %s: mutable state that the reset of src/%s does not reach; reset it from src/%s/%s_Reset.cpp, "
              "or give in scripts/reset_exempt.txt why it needs none" % (source, name, layer, layer, layer), file=sys.stderr)
        bad = True
    if os.environ.get("QS_RESET_COUNTS"):
        print("variables checked: %d, reset by their layer: %d, exempt: %d"
              % (len(variables), sum(variables.values()), len(exempt)))
    return 1 if bad else 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("archives", nargs="+", metavar="library.a", help="the engine's layer archives")
    sys.exit(main(parser.parse_args().archives))
