#!/usr/bin/env python3
"""Runs scripts/check-layers.py on a small project: two libraries, "high"
linking "low", and a program on top, each fault made once and undone."""
import os
import shutil
import subprocess
import sys
import tempfile

check = sys.argv[1]
root = tempfile.mkdtemp(prefix="check-layers-")
source, build = os.path.join(root, "src"), os.path.join(root, "build")

def write(path, text):
    full = os.path.join(source, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)

write("CMakeLists.txt", """cmake_minimum_required(VERSION 3.25)
project(layers LANGUAGES CXX)
find_package(Qt6 REQUIRED COMPONENTS Core)
find_package(OpenCASCADE REQUIRED)
add_subdirectory(low)
add_subdirectory(high)
add_executable(tool main.cpp)
target_link_libraries(tool PRIVATE high)
""")
write("low/CMakeLists.txt", "add_library(low STATIC low.cpp low.h)\ntarget_include_directories(low PUBLIC ${PROJECT_SOURCE_DIR})\n")
write("high/CMakeLists.txt", """add_library(high STATIC high.cpp high.h)
target_include_directories(high PUBLIC ${PROJECT_SOURCE_DIR} ${OpenCASCADE_INCLUDE_DIR})
target_link_libraries(high PUBLIC low Qt6::Core TKMath)
""")
clean = {
    "low/low.h": "#pragma once\nint low();\n",
    "low/low.cpp": '#include "low/low.h"\nint low() { return 1; }\n',
    "high/high.h": "#pragma once\n#include <QString>\n#include <gp_Pnt.hxx>\n",
    "high/high.cpp": '#include "high/high.h"\n#include "low/low.h"\n',
    "main.cpp": '#include "high/high.h"\nint main() { return 0; }\n',
    "README.md": "# layers\n\n## Layers\n\n    tool (program) -> high -> low\n\n## Next\n",
}
for path, text in clean.items():
    write(path, text)
os.makedirs(os.path.join(build, ".cmake", "api", "v1", "query"))
open(os.path.join(build, ".cmake", "api", "v1", "query", "codemodel-v2"), "w").close()
subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja"], check=True, stdout=subprocess.DEVNULL)

def run():
    done = subprocess.run([sys.executable, check, build], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr

failures = []
code, out = run()
if code != 0:
    failures.append("the clean project fails:\n" + out)

# (file, its faulty text, what the report must say)
cases = [
    ("low/low.cpp", '#include "high//high.h"\n', "includes high/high.h of high"),
    ("low/low.cpp", '#include "high/./high.h"\n', "includes high/high.h of high"),
    ("low/low.cpp", '#include "low/../high/high.h"\n', "includes high/high.h of high"),
    ("low/low.cpp", '#include "../high/high.h"\n', "includes high/high.h of high"),
    ("low/low.cpp", "#include <QString>\n", "includes QString of Qt6::Core, which low does not link"),
    ("low/low.cpp", "#include <QtCore/QString>\n", "includes QtCore/QString of Qt6::Core"),
    ("low/low.h", "#pragma once\n#include <gp_Trsf.hxx>\n", "includes gp_Trsf.hxx of TKMath, which low does not link"),
    ("README.md", "## Layers\n\n    tool (program) -> high\n", "README layer picture: low is missing"),
    ("README.md", "## Layers\n\n    tool (program) -> high, low\n    high -> low\n",
     "README layer picture: tool (program) -> low is not a direct link"),
    ("README.md", "## Layers\n\n    tool (program) -> high\n    low -> high\n",
     "README layer picture: high -> low is missing"),
    ("README.md", "## Layers\n\n    tool -> high -> low\n", "README layer picture: tool is not a library or program"),
]
for path, text, expected in cases:
    write(path, text)
    code, out = run()
    if code == 0 or expected not in out:
        failures.append(f"{path} holding {text!r}: expected a failure naming {expected!r}, got {code}:\n{out}")
    write(path, clean[path])

shutil.rmtree(root)
if failures:
    print("\n\n".join(failures))
    sys.exit(1)
print(f"check-layers caught all {len(cases)} faults")
