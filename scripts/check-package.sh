#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 (bookworm) root made with
# debootstrap and starts it there: the check that the package names every
# dependency and brings its plug-in and data files. Not part of CI: it
# downloads about 300 MB from the Debian archive and must run as root.
#   bash scripts/check-package.sh                 # builds the package first when there is none
#   bash scripts/check-package.sh path/to/pelinor_1.0_amd64.deb
# PELINOR_CHECK_MIRROR (http://deb.debian.org/debian) is the archive,
# PELINOR_CHECK_CACHE (/var/cache/pelinor-check) keeps the downloaded base
# system for the next run, PELINOR_CHECK_KEEP=1 keeps the root afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" != 0 ]; then
  echo "check-package.sh must run as root (debootstrap and chroot)" >&2
  exit 2
fi
mirror="${PELINOR_CHECK_MIRROR:-http://deb.debian.org/debian}"
cache="${PELINOR_CHECK_CACHE:-/var/cache/pelinor-check}"
deb="${1:-}"
if [ -z "$deb" ]; then
  deb="$(ls build-package/pelinor_*.deb 2>/dev/null | head -1 || true)"
  if [ -z "$deb" ]; then
    bash scripts/package.sh
    deb="$(ls build-package/pelinor_*.deb | head -1)"
  fi
fi
deb="$(realpath "$deb")"
command -v debootstrap >/dev/null || apt-get install -y debootstrap

start=$SECONDS
stage() { echo "== $1 ($((SECONDS - start)) s)"; }
root="$(mktemp -d /var/tmp/pelinor-bookworm.XXXXXX)"
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  if [ "${PELINOR_CHECK_KEEP:-0}" = 1 ]; then
    echo "root kept in $root"
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT

stage "debootstrap bookworm into $root"
mkdir -p "$cache"
debootstrap --variant=minbase --cache-dir="$cache" bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -20 "$root.debootstrap.log" >&2; exit 1; }
rm -f "$root.debootstrap.log"
for m in proc sys dev dev/pts; do
  mkdir -p "$root/$m"
  case "$m" in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    *) mount --bind "/$m" "$root/$m" ;;
  esac
  mounted+=("$root/$m")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

stage "apt install ./$(basename "$deb")"
in_root apt-get -o APT::Sandbox::User=root update -q >/dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get -o APT::Sandbox::User=root install -y -q --no-install-recommends "/tmp/$(basename "$deb")" \
  >"$root/tmp/apt.log" 2>&1 || { tail -30 "$root/tmp/apt.log" >&2; exit 1; }
grep -E '^(Setting up|Unpacking) pelinor' "$root/tmp/apt.log" | head -2
echo "packages in the root: $(in_root dpkg-query -f '.\n' -W | wc -l)"

failed=0
check() {
  local what="$1"
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failed=1; fi
}
# A user of the root with an empty home and an English desktop.
as_user=(chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home LANG=en_US.UTF-8
         XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1)
mkdir -p "$root/tmp/home" "$root/tmp/runtime"
chmod 0700 "$root/tmp/runtime"

stage "start"
check "pelinor --version" bash -c "\"\$@\" pelinor --version | grep -q ." _ "${as_user[@]}"
check "pelinor-handoff --version" bash -c "\"\$@\" pelinor-handoff --version | grep -q ." _ "${as_user[@]}"
# Before any start chose a language: the help speaks the desktop's, from the installed language file.
check "pelinor --help in English for en_US" bash -c "\"\$@\" pelinor --help | grep -q 'Shows this help and exits.'" _ "${as_user[@]}"
check "pelinor-handoff --help in English for en_US" \
  bash -c "\"\$@\" pelinor-handoff --help | grep -q 'The page title'" _ "${as_user[@]}"
check "plug-in under /usr/lib" bash -c "ls '$root'/usr/lib/*/pelinor/*.so >/dev/null"
check "man pages" test -f "$root/usr/share/man/man1/pelinor.1.gz"

# Import and export from the command line need no window.
cat >"$root/tmp/home/in.opml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<opml version="1.0"><head><title>check</title></head><body>
<outline text="Loopback" type="rss" xmlUrl="http://127.0.0.1:9/feed.xml"/>
</body></opml>
EOF
check "pelinor --import" "${as_user[@]}" pelinor --import /tmp/home/in.opml
check "pelinor --export" "${as_user[@]}" pelinor --export /tmp/home/out.opml
check "the export has the imported feed" grep -q '127.0.0.1:9/feed.xml' "$root/tmp/home/out.opml"

# The window: started offscreen, it logs "window shown" once its event loop
# runs; a terminate signal then closes it like the close button.
log="$root/tmp/home/.local/state/pelinor/pelinor.log"
"${as_user[@]}" pelinor >"$root/tmp/pelinor.out" 2>&1 &
pid=$!
shown=0
for _ in $(seq 1 120); do
  if grep -q 'window shown' "$log" 2>/dev/null; then shown=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 1
done
check "pelinor reaches its window" test "$shown" = 1
kill -TERM "$pid" 2>/dev/null || true
code=0
wait "$pid" || code=$?
check "pelinor closes on a terminate signal (exit $code)" test "$code" = 0
check "the English language file chosen for en_US" grep -rqs 'English.lng' "$root/tmp/home/.local/share/pelinor/data"
# For the record: what the program complained of on its way.
grep -iE 'warn|error|fail|cannot|not found' "$log" "$root/tmp/pelinor.out" 2>/dev/null | sed 's/^/  said: /' | head -20 || true
if [ "$failed" != 0 ]; then
  echo "--- program output" >&2
  tail -40 "$root/tmp/pelinor.out" >&2
  echo "--- log" >&2
  tail -40 "$log" >&2 || true
fi
stage "done"
exit "$failed"
