#!/usr/bin/env bash
# Installs every Debian package Pelinor needs to build, run and test. Idempotent:
# when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git clang clang-format libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-webengine-dev qt6-webengine-dev-tools
  qt6-svg-dev qt6-l10n-tools libgl1-mesa-dev libxkbcommon-dev
  libpugixml-dev libpcre2-dev libxml2-dev libcurl4-openssl-dev libsodium-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool dbus-x11 dbus-daemon fonts-noto-cjk fonts-dejavu-core
  tinyproxy openssl libxml2-utils python3 desktop-file-utils appstream man-db newsboat
  qt6-translations-l10n lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The online-account tests run a real Tiny Tiny RSS server (PHP and PostgreSQL);
# its packages have their own script, which is a no-op once they are present.
bash "$(dirname "$0")/../tests/support/ttrss/install-packages.sh"

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
# tinyproxy is started by the tests themselves; the packaged service is not needed.
if command -v systemctl >/dev/null 2>&1; then $SUDO systemctl disable --now tinyproxy >/dev/null 2>&1 || true; fi
# Only the packaged daemon (it runs as user tinyproxy): proxies of running tests stay.
pkill -u tinyproxy -x tinyproxy >/dev/null 2>&1 || true
