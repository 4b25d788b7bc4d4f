#!/usr/bin/env bash
# Starts the program from the build tree (a portable install: its data/ lies beside it).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${PELINOR_BUILD_DIR:-build}"
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting under xvfb-run" >&2
  exec xvfb-run -a "$dir/bin/pelinor" "$@"
fi
exec "$dir/bin/pelinor" "$@"
