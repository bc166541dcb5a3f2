#!/usr/bin/env bash
# A throw-away PostgreSQL cluster on loopback for the tests.
#   pg_test_server.sh start DIR   initdb in a temp folder, start on a free port, write DIR/pg.env
#   pg_test_server.sh stop DIR    stop the cluster and remove its data
# pg.env holds PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE for the tests (mode 0600).
# The server refuses to run as root, so as root the cluster belongs to the postgres user; its data
# lives in a temp folder that user can reach (the build folder may sit below a private home).
set -euo pipefail

cmd=${1:?start or stop}
dir=${2:?folder}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL server binaries not found (run scripts/deps.sh)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  mkdir -p "$dir"
  bash "$0" stop "$dir"
  data=$(mktemp -d /tmp/vx-pg-XXXXXX)
  echo "$data" > "$dir/pg.datadir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$data"
  chmod 700 "$data"
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  pwfile=$(mktemp)
  printf '%s\n' "$password" > "$pwfile"
  [ "$(id -u)" -eq 0 ] && chown postgres "$pwfile"
  as_owner "$bindir/initdb" -D "$data" -U vxtest --pwfile="$pwfile" \
      --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
  rm -f "$pwfile"
  # A free port: ask the kernel, then start; retry if another process took it meanwhile.
  for attempt in 1 2 3 4 5; do
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    if as_owner "$bindir/pg_ctl" -D "$data" -w -t 60 -l "$data/server.log" \
         -o "-p $port -k $data -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null; then
      break
    fi
    port=""
  done
  [ -n "$port" ] || { echo "PostgreSQL test server did not start" >&2; cat "$data/server.log" >&2 || true; exit 1; }
  umask 077
  cat > "$dir/pg.env" <<ENV
PGHOST=127.0.0.1
PGPORT=$port
PGUSER=vxtest
PGPASSWORD=$password
PGDATABASE=postgres
ENV
  echo "PostgreSQL test server on 127.0.0.1:$port"
  ;;
stop)
  if [ -f "$dir/pg.datadir" ]; then
    data=$(cat "$dir/pg.datadir")
    if [ -d "$data" ]; then
      as_owner "$bindir/pg_ctl" -D "$data" -w stop -m fast >/dev/null 2>&1 || true
      rm -rf "$data"
    fi
  fi
  rm -f "$dir/pg.datadir" "$dir/pg.env"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
