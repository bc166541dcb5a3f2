#!/usr/bin/env bash
# Load benchmark into PostgreSQL, run by hand after a build:  bash bench/load_bench_pg.sh [BUILD_DIR]
#
# The generated delimited file of load_bench.sh (BENCH_ROWS rows, 1,000,000 by default, ten
# columns) goes into PostgreSQL tables four times in one run, on a throw-away cluster
# (scripts/pg_test_server.sh):
#   0. through the processing server with every column mapped straight and no validation rules
#      (table BENCH0): what the pipeline itself costs;
#   1. through the processing server, with the same template as load_bench.sh (every column
#      mapped by a rule, two validation rules, Insert, a commit every 10,000 rows), the
#      destination a PostgreSQL database;
#   2. psql \copy of the same file, no rules (the ceiling);
#   3. pgloader of the same file, no rules (installed with apt-get when missing and running as
#      root).
# Prints times, rows per second and the processing server's ratios to both peers (goals: run 0
# at least 0.5x \copy; run 1 at least 0.4x \copy and 10x pgloader).
set -euo pipefail

BUILD_DIR=$(realpath "${1:-${BUILD_DIR:-build}}")
ROWS=${BENCH_ROWS:-1000000}
WORK=$(realpath -m "${BENCH_DIR:-$BUILD_DIR/bench-load-pg}")
PYTHON=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
MACHINE=BENCH
# shellcheck source=bench_common.sh
source "$HERE/bench_common.sh"

command -v psql >/dev/null || die "psql is not installed (scripts/deps.sh installs it)"
bench_check_build
if ! command -v pgloader >/dev/null; then
    if [[ $(id -u) -eq 0 ]]; then
        echo "Installing pgloader ..."
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq pgloader >/dev/null || die "apt-get install pgloader failed"
    else
        die "pgloader is missing: run 'sudo apt-get install pgloader' (or this script as root)"
    fi
fi

PID=
cleanup() {
    if [[ -n $PID ]]; then kill -TERM "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true; fi
    bench_pg_stop
}
trap cleanup EXIT
bench_pg_start
# The destination's connection string goes to the loader in a file (mode 0600), never on a
# command line.
(umask 077 && printf 'Provider=QPSQL;Password=%s;User ID=%s;Data Source=%s:%s;Initial Catalog=%s\n' \
    "$PGPASSWORD" "$PGUSER" "$PGHOST" "$PGPORT" "$PGDATABASE" >"$WORK/dest-pg")

bench_install

echo "Generating $ROWS rows ..."
EXPECT=$("$PYTHON" "$HERE/make_rows.py" --rows "$ROWS" --out "$WORK/data/rows.csv")
echo "  $(du -h "$WORK/data/rows.csv" | cut -f1), expected read,written,rejected: $EXPECT"

DEST_OPTS=(--dest-pg "$WORK/dest-pg")
bench_load_runs

# The peers load every row into the same table, emptied before each.
count() { psql -XAtq -c 'select count(*) from BENCH'; }
psql -Xq -c 'truncate BENCH'

echo "Peer: psql \\copy ..."
START=$(date +%s.%N)
psql -Xq -c "\\copy BENCH from '$WORK/data/rows.csv' with (format csv, header true)"
END=$(date +%s.%N)
COPY_SECONDS=$("$PYTHON" -c "print($END - $START)")
[[ $(count) == "$ROWS" ]] || die "psql \\copy loaded $(count) rows, not $ROWS"
psql -Xq -c 'truncate BENCH'

echo "Peer: pgloader ..."
# The command file holds the password: mode 0600.
(umask 077 && cat >"$WORK/pgloader.load" <<LOAD
LOAD CSV
     FROM '$WORK/data/rows.csv' (c1, c2, c3, c4, c5, c6, c7, c8, c9, c10)
     INTO postgresql://$PGUSER:$PGPASSWORD@$PGHOST:$PGPORT/$PGDATABASE?tablename=bench
     WITH skip header = 1, fields terminated by ',';
LOAD
)
START=$(date +%s.%N)
# Its messages may repeat the connection string: they stay in a file of mode 0600.
(umask 077 && pgloader --quiet "$WORK/pgloader.load" >"$WORK/pgloader.out" 2>&1) \
    || die "pgloader failed: see $WORK/pgloader.out"
END=$(date +%s.%N)
LOADER_SECONDS=$("$PYTHON" -c "print($END - $START)")
[[ $(count) == "$ROWS" ]] || die "pgloader loaded $(count) rows, not $ROWS"

"$PYTHON" - "$ROWS" "$CPU0_SECONDS" "$CPU1_SECONDS" "$SVC0_SECONDS" "$SVC1_SECONDS" "$COPY_SECONDS" "$LOADER_SECONDS" "$PEAK_KB" <<'EOF'
import os, sys
cpu0, cpu1 = float(sys.argv.pop(2)), float(sys.argv.pop(2))
rows = int(sys.argv[1])
svc0, svc1, copy, loader = (float(a) for a in sys.argv[2:6])
peak_kb = int(sys.argv[6])
print()
print(f"Machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}")
print(f"0. VerantixSvc, straight mapping, no validation:     {svc0:8.2f} s  {rows / svc0:12,.0f} rows/s  "
      f"{copy / svc0:.2f}x \\copy (goal 0.50x)")
print(f"1. VerantixSvc, rules and validation, commit 10,000:  {svc1:8.2f} s  {rows / svc1:12,.0f} rows/s  "
      f"{copy / svc1:.2f}x \\copy (goal 0.40x), {loader / svc1:.2f}x pgloader (goal 10x)")
print(f"   psql \\copy (no rules):                           {copy:8.2f} s  {rows / copy:12,.0f} rows/s")
print(f"   pgloader (no rules):                             {loader:8.2f} s  {rows / loader:12,.0f} rows/s")
print(f"Processor time of VerantixSvc: run 0 {cpu0:.2f} s, run 1 {cpu1:.2f} s")
print(f"Peak resident memory of VerantixSvc in run 1: {peak_kb / 1024:.0f} MB (goal under 200 MB)")
EOF
