#!/usr/bin/env bash
# Builds and runs every test (ctest). GUI tests use the offscreen platform; the
# whole run sits under xvfb-run so tests that need a real X server have one.
#   --sanitize      the same tests on an AddressSanitizer + UBSan build (build-asan/)
#   --only REGEX    only the test programs whose names match (only they are built)
#   --full          the whole suite, then the sanitizer build's whole suite
#                   (PELINOR_SANITIZE_TESTS, a regex, narrows it), then every fuzz
#                   target for PELINOR_FUZZ_SECONDS (60) on its seeds, two at a
#                   time (scripts/fuzz.sh, needs clang).
# With CI set this is --full with warnings as errors, built once: the sanitizer
# build of every target (program, tests, benchmarks) and its whole suite, then
# every fuzz target. The plain build's suite is the same tests without the
# sanitizers, so CI skips it (PELINOR_CI_PLAIN=1 runs it first) and
# PELINOR_CI_FUZZ=0 leaves the fuzz targets out. PELINOR_SANITIZE_TESTS (a
# regex) narrows the sanitizer suite and PELINOR_PLAIN_SUITE=0 only builds the
# plain build.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=0
full=0
only=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=1 ;;
    --full) full=1 ;;
    --only) only="$2"; shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
fuzz=1
plain_suite="${PELINOR_PLAIN_SUITE:-1}"
if [ -n "${CI:-}" ]; then
  args+=(--werror)
  full=1
  fuzz="${PELINOR_CI_FUZZ:-1}"
  plain_suite="${PELINOR_CI_PLAIN:-0}"
fi

# run_suite DIR SANITIZE REGEX: builds (all, or the test programs matching
# REGEX) and runs ctest.
run_suite() {
  local dir="$1" san="$2" regex="$3" build_args=("${args[@]}") targets=""
  if [ "$san" = 1 ]; then build_args+=(--sanitize); fi
  if [ -n "$regex" ]; then
    PELINOR_BUILD_DIR="$dir" bash scripts/build.sh "${build_args[@]}" --configure
    # Test programs are targets of the same name; script tests (no target) need no build.
    local known
    known="$(ninja -C "$dir" -t targets all | sed -n 's/^\([^:/]*\): .*/\1/p' | sort -u)"
    targets="$(cd "$dir" && ctest -N -R "$regex" | sed -n 's/^ *Test *#[0-9]*: *//p' | grep -Fxf <(echo "$known") |
      tr '\n' ' ' || true)"
    if [ -z "$targets" ]; then targets="pelinor_core"; fi
  fi
  PELINOR_BUILD_DIR="$dir" PELINOR_BUILD_TARGETS="$targets" bash scripts/build.sh "${build_args[@]}"
  (
    export QTWEBENGINE_DISABLE_SANDBOX=1
    # The web engine's own code frees with a mismatched size, which ASan would stop on.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
    cd "$dir"
    local filter=()
    if [ -n "$regex" ]; then filter=(-R "$regex"); fi
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "${PELINOR_TEST_JOBS:-2}" --timeout 600 \
      "${filter[@]}"
  )
}

plain_dir="${PELINOR_BUILD_DIR:-build}"
asan_dir="${PELINOR_BUILD_DIR:-build-asan}"
# stage NAME COMMAND...: runs a stage and says how long it took.
stage() {
  local name="$1" start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

if [ "$full" = 1 ]; then
  if [ "$plain_suite" = 1 ]; then
    stage "suite" run_suite "$plain_dir" 0 "$only"
  elif [ -z "${CI:-}" ]; then
    stage "build" env PELINOR_BUILD_DIR="$plain_dir" bash scripts/build.sh "${args[@]}"
  fi
  stage "sanitizer suite" run_suite "$asan_dir" 1 "${PELINOR_SANITIZE_TESTS:-$only}"
  if [ "$fuzz" = 1 ]; then stage "fuzz targets" bash scripts/fuzz.sh; fi
  echo "== all: $SECONDS s"
elif [ "$sanitize" = 1 ]; then
  run_suite "$asan_dir" 1 "$only"
else
  run_suite "$plain_dir" 0 "$only"
fi
