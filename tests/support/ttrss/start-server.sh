#!/usr/bin/env bash
# Starts a throwaway Tiny Tiny RSS server for one test program, everything
# inside the folder given as the first argument (it must be empty or absent):
#   - a private PostgreSQL cluster listening on a unix socket in that folder;
#   - a copy of the packaged web tree with its own config.php;
#   - PHP's built-in web server on 127.0.0.1 (a free port);
#   - a small feed origin on 127.0.0.1 that the server fetches feeds from.
# On success it writes <folder>/env ("NAME=value" lines) and exits 0; the
# folder's stop.sh stops it all. Any failure exits non-zero with the reason on
# stderr (logs stay in <folder>/log).
#
# The server refuses feed addresses on loopback or on ports other than 80/443,
# so tests give feeds as http://[::1]/NAME and the server's outgoing proxy
# setting sends every fetch to the loopback origin: nothing leaves the machine.
#
# The admin password comes from the environment (TTRSS_ADMIN_PASS), never from
# the command line, and is handed to curl on its standard input.
set -euo pipefail

STATE=${1:?usage: start-server.sh STATE_FOLDER}
ADMIN_PASS=${TTRSS_ADMIN_PASS:-password}
LIMIT=${TTRSS_START_SECONDS:-90}
HERE=$(cd "$(dirname "$0")" && pwd)
started_at=$(date +%s)

fail() { echo "start-server: $*" >&2; [[ -x $STATE/stop.sh ]] && "$STATE/stop.sh" >/dev/null 2>&1; exit 1; }
in_time() { (( $(date +%s) - started_at < LIMIT )) || fail "not ready within ${LIMIT} s"; }

[[ -f /usr/share/tt-rss/www/api/index.php ]] ||
  fail "the tt-rss package is missing: run tests/support/ttrss/install-packages.sh (as root)"
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[[ -n $PGBIN && -x $PGBIN/initdb ]] || fail "PostgreSQL server binaries are missing"
SCHEMA=/usr/share/tt-rss/schema/ttrss_schema_pgsql.sql

mkdir -p "$STATE"
[[ -z $(ls -A "$STATE") ]] || fail "$STATE is not empty"
STATE=$(cd "$STATE" && pwd)

# Neither PostgreSQL nor the server's scripts run as root.
if (( EUID == 0 )); then
  DBUSER=postgres; WEBUSER=www-data
  run_as() { local u=$1; shift; runuser -u "$u" -- "$@"; }
  # The temporary parent may be private to root; the service users need to reach the folder.
  p=$STATE; while [[ $p != / ]]; do p=$(dirname "$p"); chmod o+x "$p" 2>/dev/null || true; done
else
  DBUSER=$(id -un); WEBUSER=$DBUSER
  run_as() { shift; "$@"; }
fi

mkdir -p "$STATE"/{log,feeds,sock}
chmod 755 "$STATE" "$STATE"/{log,feeds}
install -d -o "$WEBUSER" -m 755 "$STATE"/{run,cache,cache/images,cache/upload,cache/export,cache/js,cache/feeds,lock,home}
install -d -o "$DBUSER" -m 700 "$STATE/pg"
chown "$DBUSER" "$STATE/sock"
touch "$STATE"/log/{db,web,origin,requests,php-errors}.log
chown "$DBUSER" "$STATE/log/db.log"; chown "$WEBUSER" "$STATE"/log/{web,origin,requests,php-errors}.log

# stop.sh first, so that a failure half-way stops what did start.
cat > "$STATE/stop.sh" <<STOP
#!/usr/bin/env bash
# Stops the test server in $STATE.
for name in web origin; do
  pid=\$(cat "$STATE/run/\$name.pid" 2>/dev/null) || continue
  kill -TERM -- "-\$pid" 2>/dev/null || kill -TERM "\$pid" 2>/dev/null
  for _ in \$(seq 50); do kill -0 "\$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-\$pid" 2>/dev/null || true
  rm -f "$STATE/run/\$name.pid"
done
if [[ -f "$STATE/pg/postmaster.pid" ]]; then
  cd / && $( (( EUID == 0 )) && echo "runuser -u $DBUSER --" ) "$PGBIN/pg_ctl" -D "$STATE/pg" -m fast -w -t 20 stop >/dev/null
fi
exit 0
STOP
chmod +x "$STATE/stop.sh"

# background NAME CMD...: runs CMD as the web user in a session of its own
# (stop.sh ends the whole group), its pid in run/NAME.pid.
background() {
  local name=$1; shift
  run_as "$WEBUSER" setsid bash -c 'echo $$ > "$0"; exec "$@"' "$STATE/run/$name.pid" "$@" \
    </dev/null >>"$STATE/log/$name.log" 2>&1 &
  until [[ -s $STATE/run/$name.pid ]]; do in_time; sleep 0.05; done
}
free_port() { python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])'; }

# ---- database
DBPASS=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
run_as "$DBUSER" "$PGBIN/initdb" -D "$STATE/pg" -U "$DBUSER" -E UTF8 --locale=C --no-sync \
  --auth-local=peer --auth-host=reject >"$STATE/log/initdb.log" 2>&1 || fail "initdb failed (log/initdb.log)"
printf 'local all %s peer\nlocal ttrss ttrss scram-sha-256\n' "$DBUSER" >"$STATE/pg/pg_hba.conf"
cat >>"$STATE/pg/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$STATE/sock'
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 32MB
max_connections = 30
CONF
run_as "$DBUSER" "$PGBIN/pg_ctl" -D "$STATE/pg" -l "$STATE/log/db.log" -w -t "$LIMIT" start >/dev/null ||
  fail "PostgreSQL did not start (log/db.log)"
PSQL=(psql -X -q -v ON_ERROR_STOP=1 -h "$STATE/sock")
run_as "$DBUSER" "${PSQL[@]}" -d postgres -c "CREATE ROLE ttrss LOGIN PASSWORD '$DBPASS'" \
  -c "CREATE DATABASE ttrss OWNER ttrss ENCODING 'UTF8' TEMPLATE template0" >/dev/null || fail "cannot create the database"
HASH=$(printf '%s' "$ADMIN_PASS" | sha1sum | cut -d' ' -f1)
# The API is off for every user until ENABLE_API_ACCESS is set. New feeds are
# marked as just checked for icons, which would otherwise cost a DNS lookup.
run_as "$DBUSER" env PGPASSWORD="$DBPASS" "${PSQL[@]}" -U ttrss -d ttrss -f "$SCHEMA" \
  -c "INSERT INTO ttrss_user_prefs (owner_uid, pref_name, value) VALUES (1, 'ENABLE_API_ACCESS', 'true')" \
  -c "UPDATE ttrss_users SET pwd_hash = 'SHA1:$HASH' WHERE login = 'admin'" \
  -c "CREATE FUNCTION no_icon_lookup() RETURNS trigger LANGUAGE plpgsql AS
      \$\$ BEGIN NEW.favicon_last_checked := NOW(); NEW.last_unconditional := NOW(); RETURN NEW; END \$\$" \
  -c "CREATE TRIGGER no_icon_lookup BEFORE INSERT ON ttrss_feeds FOR EACH ROW EXECUTE FUNCTION no_icon_lookup()" \
  >"$STATE/log/schema.log" 2>&1 || fail "schema load failed (log/schema.log)"

# ---- feed origin
ORIGIN_PORT=$(free_port)
background origin python3 "$HERE/feed-origin.py" "$STATE/feeds" "$ORIGIN_PORT" "$STATE/log/requests.log"

# ---- web tree and server
PORT=$(free_port)
cp -a /usr/share/tt-rss/www "$STATE/www"
# The packaged tree links into the rest of the system with relative links: make
# them absolute, except config.php and feed-icons, which this copy owns.
(cd /usr/share/tt-rss/www && find . -type l) | while read -r l; do
  ln -sfn "$(readlink -f "/usr/share/tt-rss/www/$l")" "$STATE/www/$l"
done
rm -f "$STATE/www/config.php" "$STATE/www/feed-icons"
install -d -o "$WEBUSER" -m 755 "$STATE/www/feed-icons"
sed -e "s|@STATE@|$STATE|g" -e "s|@DBPASS@|$DBPASS|g" -e "s|@PORT@|$PORT|g" -e "s|@ORIGIN@|$ORIGIN_PORT|g" \
  "$HERE/config.php.in" >"$STATE/www/config.php"
chmod 640 "$STATE/www/config.php"; chgrp "$(id -gn "$WEBUSER")" "$STATE/www/config.php"
background web env HOME="$STATE/home" PHP_CLI_SERVER_WORKERS=2 php -d display_errors=0 -d log_errors=1 \
  -d error_log="$STATE/log/php-errors.log" -S "127.0.0.1:$PORT" -t "$STATE/www"

API="http://127.0.0.1:$PORT/api/"
login_ok() {
  printf '{"op":"login","user":"admin","password":"%s"}' "$ADMIN_PASS" |
    curl -s -m 5 -H 'Content-Type: application/json' --data-binary @- "$API" 2>/dev/null | grep -q '"status":0'
}
until login_ok; do
  kill -0 "$(cat "$STATE/run/web.pid")" 2>/dev/null || fail "the web server ended (log/web.log)"
  in_time; sleep 0.2
done

cat >"$STATE/update-feeds.sh" <<UPD
#!/usr/bin/env bash
# Runs the server's own updater once over every feed that is due.
cd "$STATE/www" && $( (( EUID == 0 )) && echo "runuser -u $WEBUSER --" ) timeout 120 php -d display_errors=0 update.php --feeds --quiet
UPD
chmod +x "$STATE/update-feeds.sh"
cat >"$STATE/psql.sh" <<PSQ
#!/usr/bin/env bash
# Runs the SQL on standard input in the server's database; prints rows unaligned.
PGPASSWORD='$DBPASS' exec psql -X -q -t -A -v ON_ERROR_STOP=1 -h "$STATE/sock" -U ttrss -d ttrss -f -
PSQ
chmod 700 "$STATE/psql.sh"
cat >"$STATE/env" <<ENV
API=$API
USER=admin
FEED_BASE=http://[::1]/
FEED_DIR=$STATE/feeds
FEED_CACHE=$STATE/cache/feeds
UPDATE=$STATE/update-feeds.sh
PSQL=$STATE/psql.sh
STOP=$STATE/stop.sh
ENV
echo "start-server: ready in $(( $(date +%s) - started_at )) s" >&2
