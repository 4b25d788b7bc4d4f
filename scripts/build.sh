#!/usr/bin/env bash
# Configures and builds Pelinor into build/ (or $PELINOR_BUILD_DIR).
# --sanitize builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${PELINOR_BUILD_DIR:-build}"
extra=()
for a in "$@"; do
  case "$a" in
    --sanitize) dir="${PELINOR_BUILD_DIR:-build-asan}"; extra+=(-DPELINOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    --werror) extra+=(-DPELINOR_WERROR=ON) ;;
    *) extra+=("$a") ;;
  esac
done
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir" -j "${PELINOR_JOBS:-$(nproc)}"
