#!/usr/bin/env bash
# Load benchmark, run by hand after a build:  bash bench/load_bench.sh [BUILD_DIR]
#
# A generated delimited file (BENCH_ROWS rows, 1,000,000 by default, ten columns) goes into an
# SQLite table three times in one run:
#   0. through the processing server with every column mapped straight (a rule that only names
#      its column) and no validation rules: what the pipeline itself costs;
#   1. through the processing server: the text-file bridge, every column mapped by a rule, two
#      validation rules, Insert, a commit every 10,000 rows (VerantixSvc as installed, the job
#      queued on this machine);
#   2. the peer: sqlite3 -csv ".import" of the same file into the same table, no rules.
# Prints rows per second of each and the ratios (goals: run 0 at least 0.9x, run 1 at least
# 0.75x the peer), and the processing server's peak resident memory during run 1 (goal: under
# 200 MB).
set -euo pipefail

BUILD_DIR=$(realpath "${1:-${BUILD_DIR:-build}}")
ROWS=${BENCH_ROWS:-1000000}
WORK=$(realpath -m "${BENCH_DIR:-$BUILD_DIR/bench-load}")
PYTHON=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)
MACHINE=BENCH
# shellcheck source=bench_common.sh
source "$HERE/bench_common.sh"

command -v sqlite3 >/dev/null || die "sqlite3 is not installed (scripts/deps.sh installs it)"
bench_check_build
bench_fresh_folder
bench_install

echo "Generating $ROWS rows ..."
EXPECT=$("$PYTHON" "$HERE/make_rows.py" --rows "$ROWS" --out "$WORK/data/rows.csv")
echo "  $(du -h "$WORK/data/rows.csv" | cut -f1), expected read,written,rejected: $EXPECT"

PID=
cleanup() { [[ -n $PID ]] && kill -TERM "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true; }
trap cleanup EXIT
DEST_OPTS=(--warehouse "$WORK/warehouse.db")
bench_load_runs

echo "Peer: sqlite3 -csv .import ..."
sqlite3 "$WORK/peer.db" "$(sqlite3 "$WORK/warehouse.db" '.schema BENCH')"
START=$(date +%s.%N)
sqlite3 -csv "$WORK/peer.db" ".import --skip 1 '$WORK/data/rows.csv' BENCH"
END=$(date +%s.%N)
PEER_ROWS=$(sqlite3 "$WORK/peer.db" 'select count(*) from BENCH')
[[ $PEER_ROWS == "$ROWS" ]] || die "the peer loaded $PEER_ROWS rows, not $ROWS"

"$PYTHON" - "$ROWS" "$CPU0_SECONDS" "$CPU1_SECONDS" "$SVC0_SECONDS" "$SVC1_SECONDS" "$START" "$END" "$PEAK_KB" <<'EOF'
import os, sys
cpu0, cpu1 = float(sys.argv.pop(2)), float(sys.argv.pop(2))
rows, svc0, svc1 = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
start, end, peak_kb = float(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6])
peer = end - start
print()
print(f"Machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}")
print(f"0. VerantixSvc, straight mapping, no validation:     {svc0:8.2f} s  {rows / svc0:12,.0f} rows/s  {peer / svc0:.2f}x (goal 0.90x)")
print(f"1. VerantixSvc, rules and validation, commit 10,000:  {svc1:8.2f} s  {rows / svc1:12,.0f} rows/s  {peer / svc1:.2f}x (goal 0.75x)")
print(f"   sqlite3 -csv .import (no rules):                  {peer:8.2f} s  {rows / peer:12,.0f} rows/s")
print(f"Processor time of VerantixSvc: run 0 {cpu0:.2f} s, run 1 {cpu1:.2f} s")
print(f"Peak resident memory of VerantixSvc in run 1: {peak_kb / 1024:.0f} MB (goal under 200 MB)")
EOF
