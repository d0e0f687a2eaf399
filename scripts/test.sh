#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. GL tests run on an Xvfb display of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VARNO_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
# Libraries include only what they link, and link one way.
python3 "$root/scripts/check-layers.py" "$build"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# One X server for the GL tests. Xvfb picks a free display itself and tells
# its number, so runs side by side on one machine never share or race for one.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
unset XAUTHORITY
# A test that fails is run once more: under a full parallel load a GL test can
# lose its display connection and a program start can outlast its wait; a real
# fault fails both times.
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 --repeat until-pass:2
# The readers of outside bytes under libFuzzer, 20 s each.
"$root/scripts/fuzz.sh"
