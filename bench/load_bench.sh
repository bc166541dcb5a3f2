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

die() { echo "bench FAILED: $*" >&2; exit 1; }
command -v sqlite3 >/dev/null || die "sqlite3 is not installed (scripts/deps.sh installs it)"
for program in bin/Install bin/vx_demo_loader src/server/VerantixSvc; do
    [[ -e $BUILD_DIR/$program ]] || die "$BUILD_DIR/$program is missing: build first"
done

# Only a folder an earlier run made is removed.
if [[ -e $WORK && ! -e $WORK/.verantix-bench ]]; then
    die "$WORK exists and is not a benchmark folder: choose another BENCH_DIR"
fi
rm -rf "$WORK"
mkdir -p "$WORK"/{medium/Server,data}
touch "$WORK/.verantix-bench"
export VERANTIX_ROOT=$WORK/root
export VERANTIX_MACHINE_NAME=$MACHINE
REPO=$WORK/repository.db
APP=$VERANTIX_ROOT/opt/Quorvale/Verantix/Server
ln -s "$BUILD_DIR/src/server/VerantixSvc" "$WORK/medium/Server/VerantixSvc"
ln -s "$BUILD_DIR/src/jobmanager/VerantixMgr" "$WORK/medium/Server/VerantixMgr"
(umask 077 && printf 'admin-password=%s\n' "$("$PYTHON" -c 'import secrets; print(secrets.token_urlsafe(18))')" >"$WORK/secrets")
"$BUILD_DIR/bin/Install" --medium "$WORK/medium" --secrets "$WORK/secrets" --db-type 6 --db-name "$REPO" \
    --sec-db-type 6 --sec-db-name "$WORK/security.db" --app-path "$APP" \
    --create-repository --install-server --register >"$WORK/install.log" 2>&1 || die "Install: $(cat "$WORK/install.log")"

echo "Generating $ROWS rows ..."
EXPECT=$("$PYTHON" "$HERE/make_rows.py" --rows "$ROWS" --out "$WORK/data/rows.csv")
echo "  $(du -h "$WORK/data/rows.csv" | cut -f1), expected read,written,rejected: $EXPECT"

JOB=$("$BUILD_DIR/bin/vx_demo_loader" bench --repository "$REPO" --machine "$MACHINE" --data "$WORK/data" \
    --warehouse "$WORK/warehouse.db") || die "cannot store the benchmark template"

PID=
cleanup() { [[ -n $PID ]] && kill -TERM "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true; }
trap cleanup EXIT
(cd "$APP" && exec ./VerantixSvc BENCH) >"$WORK/VerantixSvc.out" 2>&1 &
PID=$!
"$BUILD_DIR/bin/vx_demo_loader" wait --repository "$REPO" --job "$JOB" --timeout 1800 \
    || die "the job did not complete: $(tail -n 5 "$APP"/Log/*.log)"
PEAK_KB=$(awk '/^VmHWM:/ {print $2}' "/proc/$PID/status")
cleanup
PID=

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
