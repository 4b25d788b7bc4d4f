#!/usr/bin/env bash
# Configures and builds Pelinor into build/ (or $PELINOR_BUILD_DIR).
# --sanitize builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/.
# --configure only configures. PELINOR_BUILD_TARGETS (names separated by blanks)
# builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${PELINOR_BUILD_DIR:-build}"
extra=()
configure_only=0
for a in "$@"; do
  case "$a" in
    --configure) configure_only=1 ;;
    --sanitize) dir="${PELINOR_BUILD_DIR:-build-asan}"; extra+=(-DPELINOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    --werror) extra+=(-DPELINOR_WERROR=ON) ;;
    *) extra+=("$a") ;;
  esac
done
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
if [ "$configure_only" = 1 ]; then exit 0; fi
targets=()
if [ -n "${PELINOR_BUILD_TARGETS:-}" ]; then
  read -r -a names <<<"$PELINOR_BUILD_TARGETS"
  for t in "${names[@]}"; do targets+=(--target "$t"); done
fi
cmake --build "$dir" -j "${PELINOR_JOBS:-$(nproc)}" "${targets[@]}"
