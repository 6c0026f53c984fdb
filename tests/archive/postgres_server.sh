#!/usr/bin/env bash
# A PostgreSQL server of its own for the archive tests: `start DIR` makes a cluster in DIR
# and starts it listening only on a Unix socket in DIR (no TCP port), with a random
# password for the user postgres in DIR/password, and the role kalvex_trusted, which the
# server lets in without a password (trust, as a server with peer authentication would
# let in its own system user); `stop DIR` stops it and removes DIR.
# The server refuses to run as root, so under root it runs as the postgres system user.
set -euo pipefail
action=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ]; then
  echo "postgres_server: PostgreSQL is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
  fi
  rm -rf "$dir"
}
case "$action" in
start)
  stop
  mkdir -m 700 -p "$dir"
  head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dir/password"
  [ "$(id -u)" -eq 0 ] && chown -R postgres: "$dir"
  as_server "$bin/initdb" -D "$dir/data" -U postgres -E UTF8 --no-sync --pwfile="$dir/password" \
    --auth-local=scram-sha-256 --auth-host=reject >"$dir/initdb.log"
  # The first matching line decides: the trusted role's comes before the password rule.
  as_server sed -i '1i local all kalvex_trusted trust' "$dir/data/pg_hba.conf"
  as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-c listen_addresses='' -k $dir -c fsync=off -c max_connections=50" start >/dev/null
  PGPASSWORD=$(cat "$dir/password") "$bin/psql" -X -q -h "$dir" -U postgres -d postgres \
    -c 'CREATE ROLE kalvex_trusted LOGIN' >/dev/null
  ;;
stop)
  stop
  ;;
*)
  echo "usage: postgres_server.sh start|stop DIR" >&2
  exit 64
  ;;
esac
