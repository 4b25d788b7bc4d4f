#!/usr/bin/env bash
# Builds the Debian package of Pelinor into build-package/ (a release build
# installed under /usr) and checks it with lintian. Prints the package's path.
#   bash scripts/package.sh            # build, package, lint
# Install it with: apt install ./build-package/pelinor_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${PELINOR_PACKAGE_DIR:-build-package}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPELINOR_BUILD_TESTS=OFF -DPELINOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${PELINOR_JOBS:-$(nproc)}"
(cd "$dir" && rm -f pelinor_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/pelinor_*.deb)
echo "package: $deb"
if command -v lintian >/dev/null 2>&1; then
  # Errors fail the script; warnings are printed for the record.
  lintian --no-tag-display-limit "$deb" | tee "$dir/lintian.txt" || true
  if grep -q '^E: ' "$dir/lintian.txt"; then
    echo "lintian found errors" >&2
    exit 1
  fi
fi
