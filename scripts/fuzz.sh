#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang-14, ASan and UBSan in
# the build folder it shares with sanitize.sh, writes the seed corpora and runs
# every target over its corpus. Any sanitizer report, crash, timeout or
# out-of-memory fails.
#   VARNO_FUZZ_BUILD_DIR  build folder (default ./build-fuzz)
#   VARNO_FUZZ_SECONDS    seconds per target (default 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds="${VARNO_FUZZ_SECONDS:-20}"
targets=(project_file material_file objects_document entity_json polygon_mesh brep_payload hdr_image payload_manifest
  rescue_clipboard session_lock shortcut_import paste_selection dxf_read_back dxf_import pdf_underlay glb_reader unreal_glb_json ini_settings
  codex_events ai_answers construction_plan scene_answers mcp_request_id)

source "$root/scripts/sanitizers.sh"
build="$sanitizer_build"
sanitizer_configure
cmake --build "$build" --target fuzz_all --parallel "$(nproc)"

rm -rf "$build/seeds" "$build/logs"
mkdir -p "$build/logs" "$build/artifacts"
"$build/tests/fuzz/fuzz_seeds" "$build/seeds"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:silence_unsigned_overflow=1"
export QT_QPA_PLATFORM=offscreen
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/seeds/$t"
  # Damaged B-rep text makes the kernel's reader give up on what it had built,
  # and a fault the reader's guard turns into its message abandons the frames
  # it jumps over (the price of not crashing): the readers that reach B-rep
  # payloads leak by design, so only the others are checked for leaks.
  leaks=1
  case "$t" in brep_payload|objects_document|project_file|material_file|rescue_clipboard|paste_selection) leaks=0 ;; esac
  # Open requests are read up to one byte past their 64 KiB limit.
  length=()
  if [ "$t" = session_lock ]; then length=(-max_len=70000); fi
  # Embedded textures may be 8192 px square, and a 16-bit one decodes to
  # 805 MB before it is scaled down: that is a texture the readers accept.
  malloc=512
  if [ "$t" = glb_reader ]; then malloc=1024; fi
  # A returned image may hold 20,000,000 pixels, 80 MB decoded.
  if [ "$t" = ai_answers ]; then malloc=1024; fi
  committed=()
  if [ -d "$root/tests/fuzz/corpus/$t" ]; then committed=("$root/tests/fuzz/corpus/$t"); fi
  ASAN_OPTIONS="detect_leaks=$leaks:allocator_may_return_null=0:handle_abort=1" \
    "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb="$malloc" -detect_leaks="$leaks" -print_final_stats=1 "${length[@]}" \
      -artifact_prefix="$build/artifacts/$t-" \
      "$build/corpus/$t" "$build/seeds/$t" "${committed[@]}" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$' || true)
    cov=$(grep -E '^#[0-9]+.*(DONE|pulse|REDUCE|NEW)' "$build/logs/$t.log" | tail -1 | grep -o 'cov: [0-9]* ft: [0-9]*' || true)
    echo "fuzz_$t: ${runs:-?} runs, ${cov:-no coverage line}, no findings"
  else
    echo "fuzz_$t: FAILED (log: $build/logs/$t.log)"
    tail -n 60 "$build/logs/$t.log"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzz findings in: ${failed[*]}"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran without a finding"
