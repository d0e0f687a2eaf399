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
# Without -noreset it resets whenever its last client leaves, and a test that
# connects during the reset finds no display.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
unset XAUTHORITY
# A test that fails is run once more, alone with the others that failed; a real
# fault fails both times. One that passes only on its retry is a fault of its
# own (a race or a wait too short), so every such test is named at the end.
retried=""
if ! ctest --output-on-failure --parallel "$(nproc)" --timeout 600; then
  retried=$(sed 's/^[0-9]*://' Testing/Temporary/LastTestsFailed.log)
  ctest --rerun-failed --output-on-failure --timeout 600
fi
# The readers of outside bytes under libFuzzer, 20 s each; then the tests of
# those readers, of the MCP bridge and of the salvage program under ASan and
# UBSan. Both build in one clang tree, and both run even if one fails.
sanitizers_failed=0
"$root/scripts/fuzz.sh" || sanitizers_failed=1
"$root/scripts/sanitize.sh" || sanitizers_failed=1
if [ -n "$retried" ]; then
  echo
  echo "These tests passed only on their retry; each is a fault to fix:"
  printf '  %s\n' $retried
fi
exit "$sanitizers_failed"
