#!/usr/bin/env python3
"""Fails when a library's code includes a header of a library it does not link
(so of a layer above it), or when the library link graph has a cycle.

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

targets = {}
for entry in model["configurations"][0]["targets"]:
    t = json.load(open(os.path.join(reply, entry["jsonFile"])))
    if t["type"] == "UTILITY":
        continue
    targets[t["name"]] = {
        "type": t["type"],
        "sources": [s["path"] for s in t.get("sources", []) if not s.get("isGenerated")],
        "deps": {d["id"].split("::")[0] for d in t.get("dependencies", [])},
    }

dot = os.path.join(build, "layers", "deps.dot")
subprocess.run(["cmake", "-S", source_root, "-B", build, f"--graphviz={dot}"],
               check=True, stdout=subprocess.DEVNULL)
labels, links = {}, {}
for line in open(dot):
    m = re.match(r'\s*"(node\d+)" \[ label = "([^"]+)"', line)
    if m:
        labels[m.group(1)] = m.group(2)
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

def reachable(name):
    seen, todo = set(), [name]
    while todo:
        for nxt in graph.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen
for name, t in targets.items():
    t["deps"] = reachable(name)

libraries = {n for n, t in targets.items() if t["type"].endswith("LIBRARY")}

owner = {}
for name in sorted(libraries):
    for path in targets[name]["sources"]:
        if path.endswith(".h"):
            owner.setdefault(path, name)

# Both spellings; a quoted name is looked up beside the including file first,
# as the preprocessor does, so "../x.h" is caught as well as "model/x.h".
include = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
def header_owner(path, quote, header):
    candidates = [header]
    if quote == '"':
        candidates.insert(0, os.path.normpath(os.path.join(os.path.dirname(path), header)))
    for candidate in candidates:
        if candidate in owner:
            return candidate, owner[candidate]
    return header, None
for name, t in sorted(targets.items()):
    allowed = t["deps"] | {name}
    for path in t["sources"]:
        full = os.path.join(source_root, path)
        if not os.path.isfile(full):
            continue
        text = open(full, encoding="utf-8", errors="replace").read()
        for quote, spelled in include.findall(text):
            header, lib = header_owner(path, quote, spelled)
            if lib and lib not in allowed:
                failures.append(f"{path} ({name}) includes {header} of {lib}, which {name} does not build on")

if failures:
    print("check-layers: the layers do not run one way:")
    for f in failures:
        print("  " + f)
    sys.exit(1)
print(f"check-layers: {len(targets)} targets, {len(owner)} library headers, every include runs one way")
