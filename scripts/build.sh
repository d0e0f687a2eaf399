#!/usr/bin/env bash
# Configures and builds the whole tree into ./build with Ninja (and ccache when present).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VARNO_BUILD_DIR:-$root/build}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Ask CMake's file API for the code model; the layer check reads it.
mkdir -p "$build/.cmake/api/v1/query"
touch "$build/.cmake/api/v1/query/codemodel-v2"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VARNO_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
