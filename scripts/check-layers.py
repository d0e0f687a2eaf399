#!/usr/bin/env python3
"""Fails when a library's code includes a header of a library it does not link
(so of a layer above it), when the library link graph has a cycle, when a
library or program includes headers of a Qt module or an Open CASCADE toolkit
that it does not link itself, or when the README's layer picture differs from
the graph CMake builds.

Reads the targets and their sources from CMake's file API reply in the build
folder (scripts/build.sh asks for it before configuring) and the link graph as
declared from CMake's graphviz output, which keeps cycles that the build-order
graph of the file API quietly breaks.
"""
import glob
import json
import os
import re
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
reply = os.path.join(build, ".cmake", "api", "v1", "reply")
indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
if not indexes:
    sys.exit(f"check-layers: no CMake file API reply in {reply}; configure with scripts/build.sh first")
index = json.load(open(indexes[-1]))
codemodel = next(o for o in index["objects"] if o["kind"] == "codemodel")
model = json.load(open(os.path.join(reply, codemodel["jsonFile"])))
source_root = model["paths"]["source"]
readme = sys.argv[2] if len(sys.argv) > 2 else os.path.join(source_root, "README.md")

targets = {}
include_dirs = set()
for entry in model["configurations"][0]["targets"]:
    t = json.load(open(os.path.join(reply, entry["jsonFile"])))
    if t["type"] == "UTILITY":
        continue
    targets[t["name"]] = {
        "type": t["type"],
        "folder": t["paths"]["source"],
        "sources": [s["path"] for s in t.get("sources", []) if not s.get("isGenerated")],
    }
    for group in t.get("compileGroups", []):
        include_dirs.update(i["path"] for i in group.get("includes", []))

dot = os.path.join(build, "layers", "deps.dot")
subprocess.run(["cmake", "-S", source_root, "-B", build, f"--graphviz={dot}"],
               check=True, stdout=subprocess.DEVNULL)
labels, shapes, links = {}, {}, {}
for line in open(dot):
    m = re.match(r'\s*"(node\d+)" \[ label = "([^"]+)", shape = (\w+)', line)
    if m:
        labels[m.group(1)] = m.group(2)
        shapes[m.group(2)] = m.group(3)
    m = re.match(r'\s*"(node\d+)" -> "(node\d+)"', line)
    if m:
        links.setdefault(m.group(1), set()).add(m.group(2))
graph = {labels[a]: {labels[b] for b in bs} for a, bs in links.items()}

failures = []

# Cycles in the declared link graph, each reported once by its members.
state, stack, cycles = {}, [], set()
def visit(node):
    state[node] = 1
    stack.append(node)
    for nxt in sorted(graph.get(node, ())):
        if state.get(nxt) == 1:
            cycles.add(tuple(sorted(stack[stack.index(nxt):])))
        elif nxt not in state:
            visit(nxt)
    stack.pop()
    state[node] = 2
sys.setrecursionlimit(10000)
for node in sorted(graph):
    if node not in state:
        visit(node)
for cycle in sorted(cycles):
    failures.append("link cycle: " + " <-> ".join(cycle))

def reachable(name, through=lambda node: True):
    seen, todo = set(), [name]
    while todo:
        for nxt in graph.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                if through(nxt):
                    todo.append(nxt)
    return seen
for name, t in targets.items():
    t["deps"] = reachable(name)

def outside_trees(folder):
    return folder.split("/")[0] not in ("tests", "bench")

libraries = {n for n, t in targets.items() if t["type"].endswith("LIBRARY")}
# The programs we ship: executables outside tests and benchmarks that build on our libraries.
programs = {n for n, t in targets.items()
            if t["type"] == "EXECUTABLE" and outside_trees(t["folder"]) and t["deps"] & libraries}
ours = {n for n in libraries if outside_trees(targets[n]["folder"])} | programs

owner = {}
for name in sorted(libraries):
    for path in targets[name]["sources"]:
        if path.endswith(".h"):
            owner.setdefault(path, name)

# Spellings such as "model//x.h", "model/./x.h" or "model/a/../x.h" name the
# file they reach. A quoted name is looked up beside the including file first,
# as the preprocessor does, so "../x.h" is caught as well as "model/x.h".
include = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
def header_owner(path, quote, header):
    candidates = [os.path.normpath(header)]
    if quote == '"':
        candidates.insert(0, os.path.normpath(os.path.join(os.path.dirname(path), header)))
    for candidate in candidates:
        if candidate in owner:
            return candidate, owner[candidate]
    return header, None

# Packages a header belongs to: Qt headers by the module folder holding them,
# Open CASCADE headers by their package (the name before the first "_"),
# placed in the toolkit that defines most of the package's functions.
qt_root = next((os.path.dirname(d) for d in sorted(include_dirs) if os.path.basename(d) == "QtCore"), None)
qt_headers = {}
if qt_root:
    for folder in sorted(glob.glob(os.path.join(qt_root, "Qt*"))):
        module = "Qt6::" + os.path.basename(folder)[2:]
        for entry in os.listdir(folder):
            if os.path.isfile(os.path.join(folder, entry)):
                qt_headers.setdefault(entry, module)
                qt_headers.setdefault(os.path.basename(folder) + "/" + entry, module)
occt_root = next((d for d in sorted(include_dirs) if os.path.basename(d) == "opencascade"), None)
occt_toolkit = {}
toolkits = sorted(n for n in shapes if re.fullmatch(r"TK\w+", n))
cache = dict(re.findall(r"^(\w+):\w+=(.*)$", open(os.path.join(build, "CMakeCache.txt")).read(), re.M))
if occt_root and "OpenCASCADE_DIR" in cache:
    library_dir = os.path.normpath(os.path.join(cache["OpenCASCADE_DIR"], "..", ".."))
    libraries_of_occt = []
    for toolkit in sorted(set(toolkits) | {os.path.basename(p)[3:-3] for p in glob.glob(os.path.join(library_dir, "libTK*.so"))}):
        so = os.path.join(library_dir, f"lib{toolkit}.so")
        if os.path.exists(so):
            libraries_of_occt.append((toolkit, so))
    # Reading the libraries takes seconds; the answer is kept until one of them changes.
    signature = [[so, os.stat(so).st_size, os.stat(so).st_mtime_ns] for toolkit, so in libraries_of_occt]
    kept = os.path.join(build, "layers", "occt-toolkits.json")
    try:
        stored = json.load(open(kept))
        if stored["signature"] == signature:
            occt_toolkit = stored["packages"]
    except (OSError, ValueError, KeyError):
        pass
    if not occt_toolkit:
        counts = {}
        for toolkit, so in libraries_of_occt:
            out = subprocess.run(["nm", "-D", "--defined-only", "-C", so], check=True, capture_output=True, text=True).stdout
            for line in out.splitlines():
                parts = line.split(" ", 2)
                if len(parts) < 3 or parts[1] != "T":
                    continue
                m = re.match(r"([A-Za-z]\w*?)(?:_\w*)?(?:::|\()", parts[2])
                if m:
                    key = (m.group(1), toolkit)
                    counts[key] = counts.get(key, 0) + 1
        best = {}
        for (package, toolkit), count in counts.items():
            if count > best.get(package, (0, ""))[0]:
                best[package] = (count, toolkit)
        occt_toolkit = {package: toolkit for package, (count, toolkit) in best.items()}
        with open(kept, "w") as f:
            json.dump({"signature": signature, "packages": occt_toolkit}, f)

def header_package(header):
    header = os.path.normpath(header)
    if header in qt_headers:
        return qt_headers[header]
    if occt_root and re.fullmatch(r"\w+\.[hlg]xx", header) and os.path.exists(os.path.join(occt_root, header)):
        package = header.split(".")[0].split("_")[0]
        toolkit = occt_toolkit.get(package)
        return toolkit
    return None

def is_ours(node):
    return node in targets or shapes.get(node) == "pentagon" and node.startswith("varno")

for name, t in sorted(targets.items()):
    allowed = t["deps"] | {name}
    # Outside packages count when linked directly or through another outside package.
    linked = reachable(name, lambda node: not is_ours(node) or shapes.get(node) == "pentagon")
    checked = name in ours
    for path in t["sources"]:
        full = os.path.join(source_root, path)
        if not os.path.isfile(full):
            continue
        text = open(full, encoding="utf-8", errors="replace").read()
        for quote, spelled in include.findall(text):
            header, lib = header_owner(path, quote, spelled)
            if lib and lib not in allowed:
                failures.append(f"{path} ({name}) includes {header} of {lib}, which {name} does not build on")
            if checked and not lib:
                package = header_package(spelled)
                if package and package not in linked:
                    failures.append(f"{path} ({name}) includes {spelled} of {package}, which {name} does not link")

# One library per folder, named in the picture by its folder; programs by their name.
node_of = {}
for name in sorted(ours):
    folder = targets[name]["folder"]
    if name in programs:
        node_of[name] = name + " (program)"
    elif folder in (node_of.get(other) for other in node_of):
        failures.append(f"{folder} holds more than one library")
    else:
        node_of[name] = folder

# What each of ours links directly, seen through interface libraries that only
# gather others, then without the links that another link already brings.
def direct(name):
    found, todo, seen = set(), list(graph.get(name, ())), set()
    while todo:
        node = todo.pop()
        if node in seen:
            continue
        seen.add(node)
        if node in node_of:
            found.add(node)
        elif shapes.get(node) == "pentagon" and node.startswith("varno"):
            todo.extend(graph.get(node, ()))
    return found
below = {name: set() for name in node_of}
for name in node_of:
    todo = list(direct(name))
    while todo:
        node = todo.pop()
        if node not in below[name]:
            below[name].add(node)
            todo.extend(direct(node))
built = set()
for name in node_of:
    links_of = direct(name)
    for target in links_of:
        if not any(target in below[other] for other in links_of if other != target):
            built.add((node_of[name], node_of[target]))

# The picture: indented lines under "## Layers", each "a, b -> c -> d, e"
# meaning every name of one group links every name of the next; notes in
# parentheses are read only when they say "(program)".
pictured, named, in_section = set(), set(), False
for line in open(readme, encoding="utf-8"):
    if line.startswith("## "):
        in_section = line.strip() == "## Layers"
        continue
    if not in_section or not line.startswith("    ") or not line.strip():
        continue
    groups = []
    for part in line.split("->"):
        nodes = []
        for token in part.split(","):
            program = "(program)" in token
            token = re.sub(r"\([^)]*\)", "", token).strip().rstrip("/")
            if token:
                nodes.append(token + " (program)" if program else token)
        groups.append(nodes)
    for nodes in groups:
        named.update(nodes)
    for upper, lower in zip(groups, groups[1:]):
        pictured.update((a, b) for a in upper for b in lower)
every = set(node_of.values())
for node in sorted(every - named):
    failures.append(f"README layer picture: {node} is missing")
for node in sorted(named - every):
    failures.append(f"README layer picture: {node} is not a library or program of the build")
for a, b in sorted(built - pictured):
    failures.append(f"README layer picture: {a} -> {b} is missing")
for a, b in sorted(pictured - built):
    failures.append(f"README layer picture: {a} -> {b} is not a direct link of the build")

if failures:
    print("check-layers: the layers do not run one way:")
    for f in failures:
        print("  " + f)
    sys.exit(1)
print(f"check-layers: {len(targets)} targets, {len(owner)} library headers, every include runs one way, "
      f"every package used is linked, and the README draws the {len(built)} links of {len(every)} libraries and programs")
