# Sourced by fuzz.sh and sanitize.sh: both build in one clang-14 tree with
# ASan and UBSan, configured alike, so its libraries compile once for both.
# The tree also carries libFuzzer's coverage hooks; a test binary linked
# without libFuzzer gets the sanitizer runtime's empty ones.
#   VARNO_FUZZ_BUILD_DIR  build folder (default ./build-fuzz)
sanitizer_build="${VARNO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"

sanitizer_configure() {
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$root" -B "$sanitizer_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DVARNO_FUZZ=ON "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitizers -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" >/dev/null
}
