#!/usr/bin/env bash
# Installs the Debian packages the account-sync tests need for their throwaway
# Tiny Tiny RSS server: the tt-rss PHP tree, PHP's command-line server with the
# modules it loads, and PostgreSQL server binaries. Idempotent; needs root only
# when something is missing. Nothing is configured system-wide: the tests build
# their own database cluster and web tree in a temporary folder.
set -euo pipefail

PACKAGES=(tt-rss php-cli php-pgsql php-curl php-intl php-mbstring php-xml postgresql dbconfig-no-thanks curl)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-packages: all server packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-packages: installing ${missing[*]}"
start=$(date +%s)
# The package would otherwise ask about a database and a web server; the tests
# need neither (they make their own).
$SUDO debconf-set-selections <<'SEL'
tt-rss tt-rss/dbconfig-install boolean false
tt-rss tt-rss/reconfigure-webserver multiselect
tt-rss tt-rss/self_url_path string http://127.0.0.1/
SEL
if ! apt-cache policy tt-rss 2>/dev/null | grep -q 'Candidate: [0-9]'; then
  $SUDO apt-get update -qq
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -qq --no-install-recommends \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}" >/dev/null
# The packaged services are not used; the tests start private instances.
if command -v systemctl >/dev/null 2>&1; then
  $SUDO systemctl disable --now postgresql >/dev/null 2>&1 || true
fi
echo "install-packages: done in $(($(date +%s) - start)) s"
