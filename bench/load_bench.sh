#!/usr/bin/env bash
# Load benchmark, run by hand after a build:  bash bench/load_bench.sh [BUILD_DIR]
#
# A generated delimited file (BENCH_ROWS rows, 1,000,000 by default, ten columns) goes into an
# SQLite table twice in one run:
#   1. through the processing server: the text-file bridge, every column mapped by a rule, two
#      validation rules, Insert, a commit every 10,000 rows (VerantixSvc as installed, the job
#      queued on this machine);
#   2. the peer: sqlite3 -csv ".import" of the same file into the same table, no rules.
# Prints rows per second of both and the ratio (goal: at least 0.4), and the processing
# server's peak resident memory during its run (goal: under 200 MB).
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

JOB=$("$BUILD_DIR/bin/vx_demo_loader" bench --repository "$REPO" --machine "$MACHINE" --data "$WORK/data" \
    --warehouse "$WORK/warehouse.db") || die "cannot store the benchmark template"

PID=
cleanup() { [[ -n $PID ]] && kill -TERM "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true; }
trap cleanup EXIT
bench_run_job "$JOB" 1800

JOURNAL=$("$BUILD_DIR/bin/vx_demo_loader" journal --repository "$REPO" --warehouse "$WORK/warehouse.db" --job "$JOB" \
    --expect "$EXPECT") || die "the journal does not match: $JOURNAL"
echo "$JOURNAL"
SVC_SECONDS=$(echo "$JOURNAL" | sed -n 's/.*processing time \([0-9.]*\) s.*/\1/p')

echo "Peer: sqlite3 -csv .import ..."
sqlite3 "$WORK/peer.db" "$(sqlite3 "$WORK/warehouse.db" '.schema BENCH')"
START=$(date +%s.%N)
sqlite3 -csv "$WORK/peer.db" ".import --skip 1 '$WORK/data/rows.csv' BENCH"
END=$(date +%s.%N)
PEER_ROWS=$(sqlite3 "$WORK/peer.db" 'select count(*) from BENCH')
[[ $PEER_ROWS == "$ROWS" ]] || die "the peer loaded $PEER_ROWS rows, not $ROWS"

"$PYTHON" - "$ROWS" "$SVC_SECONDS" "$START" "$END" "$PEAK_KB" <<'EOF'
import os, sys
rows, svc, start, end, peak_kb = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
peer = end - start
print()
print(f"Machine: {os.cpu_count()} cores")
print(f"VerantixSvc (rules, validation, commit every 10,000): {svc:8.2f} s  {rows / svc:12,.0f} rows/s")
print(f"sqlite3 -csv .import (no rules):                    {peer:8.2f} s  {rows / peer:12,.0f} rows/s")
print(f"Ratio: {peer / svc:.2f}x the peer (goal 0.40x)")
print(f"Peak resident memory of VerantixSvc: {peak_kb / 1024:.0f} MB (goal under 200 MB)")
EOF
