#!/usr/bin/env bash
# Builds the test binaries of the readers of outside bytes (project files, DXF,
# GLB, PDF, AI scene answers), of the MCP bridge and of the salvage program with clang-14, ASan
# and UBSan in the fuzz build's folder, and runs them. Freed memory that still
# holds the right bytes passes a plain run; here any sanitizer report fails,
# also one from a program that a test starts. Needs what install-deps.sh
# installs (the outside programs the tests compare with).
#   VARNO_FUZZ_BUILD_DIR  build folder shared with fuzz.sh (default ./build-fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/sanitizers.sh"
build="$sanitizer_build"

# test_mcp_program drives the built desktop through the official MCP clients,
# so the bridge is also checked inside the real window.
binaries=(test_model test_cad_import test_import_glb test_import_pdf test_cad_export test_mcp test_mcp_program
  test_salvage test_ai_scene_answers)
# Programs the tests start: the desktop and "varno --mcp", a desktop end of
# the bridge run as another user, and the salvage program.
programs=(varno mcp_peer_server ruvo_salvage)

start=$SECONDS
sanitizer_configure
cmake --build "$build" --target "${binaries[@]}" "${programs[@]}" --parallel "$(nproc)"
built=$((SECONDS - start))

# Every report goes to a file of its own (<prefix>.<pid>), so that one from a
# child process fails the run even where its test reads no exit code. A test
# may start a program as another user, who must be able to write there too.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
chmod 1777 "$reports"
# Unlike the fuzz targets, these tests feed the B-rep reader no damaged text
# that makes it give up on what it built, so every binary is checked for
# leaks; only leaks inside Debian's libraries are suppressed.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0:handle_abort=1:halt_on_error=1:log_path=$reports/report"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:silence_unsigned_overflow=1:log_path=$reports/report"
export QT_QPA_PLATFORM=offscreen

show_reports() {
  compgen -G "$reports/report.*" >/dev/null || return 1
  for f in "$reports"/report.*; do
    echo "--- $f"
    cat "$f"
  done
}

labels=$(IFS='|'; echo "^(${binaries[*]})\$")
cd "$build"
count=$(ctest -N -L "$labels" | sed -n 's/^Total Tests: //p')
failed=""
retried=""
if ! ctest -L "$labels" --no-tests=error --output-on-failure --parallel "$(nproc)" --timeout 900; then
  failed=$(sed 's/^[0-9]*://' Testing/Temporary/LastTestsFailed.log)
  # A failure without a report is run once more, as test.sh does; a report is
  # a fault whatever a second run says, so it is never retried away.
  if ! compgen -G "$reports/report.*" >/dev/null \
      && ctest --rerun-failed --output-on-failure --timeout 900; then
    retried=$failed
    failed=""
  fi
fi
found=0
if show_reports; then found=$(compgen -G "$reports/report.*" | wc -l); fi
if [ -n "$retried" ]; then
  echo
  echo "These tests passed only on their retry under the sanitizers; each is a fault to fix:"
  printf '  %s\n' $retried
fi
what="${count:-?} tests of ${binaries[*]} under ASan+UBSan"
if [ -n "$failed" ] || [ "$found" -ne 0 ]; then
  echo "sanitize: FAILED: $what: $(echo $failed | wc -w) failed, $found sanitizer reports (kept in $reports)"
  exit 1
fi
echo "sanitize: $what passed without a report (build ${built} s, tests $((SECONDS - start - built)) s)"
