#!/usr/bin/env bash
# Reference-list import benchmark, run by hand after a build with -DVX_BUILD_BENCH=ON:
#   bash bench/refdata_bench.sh [BUILD_DIR]
# One translation-table file (BENCH_ROWS rows, 1,000,000 by default, "From,To") is imported by
# the client's folder import into a fresh SQLite repository and into a fresh PostgreSQL
# repository on a throw-away cluster (scripts/pg_test_server.sh), and the same file is loaded by
# the peers into a two-column table: sqlite3 -csv ".import" and psql "\copy". Prints the times,
# rows per second and the ratios, all in one run.
set -euo pipefail

BUILD_DIR=$(realpath "${1:-${BUILD_DIR:-build}}")
ROWS=${BENCH_ROWS:-1000000}
WORK=$(realpath -m "${BENCH_DIR:-$BUILD_DIR/bench-refdata}")
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=$BUILD_DIR/bench/bench_refdata_import
die() { echo "bench FAILED: $*" >&2; exit 1; }
[[ -x $PROGRAM ]] || die "$PROGRAM is missing: configure with -DVX_BUILD_BENCH=ON and build it"
command -v sqlite3 >/dev/null || die "sqlite3 is not installed"
command -v psql >/dev/null || die "psql is not installed"
if [[ -e $WORK && ! -e $WORK/.verantix-bench ]]; then die "$WORK exists and is not a benchmark folder"; fi
rm -rf "$WORK"
mkdir -p "$WORK/in"
touch "$WORK/.verantix-bench"

/usr/bin/python3 - "$ROWS" "$WORK/in/BENCH.csv" <<'PY'
import sys
rows, out = int(sys.argv[1]), sys.argv[2]
with open(out, "w", encoding="utf-8", newline="") as f:
    f.write("From,To\r\n")
    for i in range(rows):
        f.write(f'"K{i:09d}","Value {i} é"\r\n')
PY

now() { date +%s.%N; }
echo "SQLite: folder import ..."
read -r SQLITE_S SQLITE_ROWS < <("$PROGRAM" "$WORK/in" 6 "$WORK/repository.db")
[[ $SQLITE_ROWS == "$ROWS" ]] || die "the SQLite import stored $SQLITE_ROWS rows"
echo "SQLite peer: sqlite3 .import ..."
sqlite3 "$WORK/peer.db" "create table BENCH (sSrcValue text not null primary key, sDestValue text not null)"
START=$(now)
sqlite3 -csv "$WORK/peer.db" ".import --skip 1 '$WORK/in/BENCH.csv' BENCH"
END=$(now)
SQLITE_PEER=$(/usr/bin/python3 -c "print($END - $START)")

echo "PostgreSQL: folder import ..."
bash "$ROOT/scripts/pg_test_server.sh" start "$WORK/pg" >/dev/null || die "the PostgreSQL server did not start"
trap 'bash "$ROOT/scripts/pg_test_server.sh" stop "$WORK/pg" >/dev/null 2>&1 || true' EXIT
set -a
# shellcheck disable=SC1091
source "$WORK/pg/pg.env"
set +a
psql -Xq -c "create database bench_repo" >/dev/null
read -r PG_S PG_ROWS < <("$PROGRAM" "$WORK/in" 5 bench_repo "$PGHOST:$PGPORT" "$PGUSER" "$PGPASSWORD")
[[ $PG_ROWS == "$ROWS" ]] || die "the PostgreSQL import stored $PG_ROWS rows"
echo "PostgreSQL peer: psql \\copy ..."
psql -Xq -c "create table BENCH (sSrcValue varchar(100) not null primary key, sDestValue varchar(100) not null)"
START=$(now)
psql -Xq -c "\\copy BENCH from '$WORK/in/BENCH.csv' with (format csv, header true)"
END=$(now)
PG_PEER=$(/usr/bin/python3 -c "print($END - $START)")

/usr/bin/python3 - "$ROWS" "$SQLITE_S" "$SQLITE_PEER" "$PG_S" "$PG_PEER" <<'PY'
import os, sys
rows = int(sys.argv[1]); s, sp, p, pp = map(float, sys.argv[2:])
print()
print(f"Machine: {os.cpu_count()} cores, {rows:,} rows")
print(f"Folder import into SQLite:     {s:8.2f} s  {rows / s:12,.0f} rows/s")
print(f"sqlite3 -csv .import:          {sp:8.2f} s  {rows / sp:12,.0f} rows/s   ratio {sp / s:.2f}x")
print(f"Folder import into PostgreSQL: {p:8.2f} s  {rows / p:12,.0f} rows/s")
print(f"psql \\copy:                    {pp:8.2f} s  {rows / pp:12,.0f} rows/s   ratio {pp / p:.2f}x")
PY
