#!/usr/bin/env bash
# Builds and runs every test (ctest). GUI tests use the offscreen platform; the
# whole run sits under xvfb-run so tests that need a real X server have one.
# --sanitize runs the same tests on an AddressSanitizer + UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${PELINOR_BUILD_DIR:-build}"
args=()
for a in "$@"; do
  case "$a" in
    --sanitize) dir="${PELINOR_BUILD_DIR:-build-asan}"; args+=(--sanitize) ;;
    *) args+=("$a") ;;
  esac
done
if [ -n "${CI:-}" ]; then args+=(--werror); fi
PELINOR_BUILD_DIR="$dir" bash scripts/build.sh "${args[@]}"
export QTWEBENGINE_DISABLE_SANDBOX=1
# The web engine's own code frees with a mismatched size, which ASan would stop on.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
cd "$dir"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "${PELINOR_TEST_JOBS:-2}" --timeout 600
