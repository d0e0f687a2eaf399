#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. GL tests run under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VARNO_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
# Libraries include only what they link, and link one way.
python3 "$root/scripts/check-layers.py" "$build"
export QT_QPA_PLATFORM=offscreen
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --parallel "$(nproc)" --timeout 600
# The readers of outside bytes under libFuzzer, 20 s each.
"$root/scripts/fuzz.sh"
