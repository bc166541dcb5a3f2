#!/usr/bin/env bash
# Scale-out benchmark, run by hand after a build:  bash bench/scale_bench.sh [BUILD_DIR]
#
# One PostgreSQL repository on a throw-away cluster (scripts/pg_test_server.sh), one job manager
# and 1, 2 and 4 processing servers on this host (VERANTIX_MACHINE_NAME tells them apart), each
# round on a fresh repository. Each round submits BENCH_JOBS jobs (8 by default) of the load
# benchmark's template (bench/load_bench.sh: ten columns, every one mapped by a rule, two
# validation rules, a commit every 10,000 rows) over a file of BENCH_ROWS rows (250,000 by
# default) into a PostgreSQL table, all in one transaction and assigned to no server, so that
# the job manager hands them out. Each server runs BENCH_THREADS jobs at a time (2 by default,
# so that four servers fill eight cores); job i keeps to core i modulo the machine's cores, as
# servers on separate machines would not share cores.
#
# Prints for each round (scale_summary.py) the rows per second of the whole batch (first
# submission to last completion), the ratio to the single server's figure (goals: at least 1.8x
# for two servers and 3.4x for four; none for other counts) and the time from submission to
# start (mean and longest). Servers poll every 5 s (the shortest poll), and a server starts at
# most one job per poll: the submission-to-start time shows it.
set -euo pipefail

BUILD_DIR=$(realpath "${1:-${BUILD_DIR:-build}}")
ROWS=${BENCH_ROWS:-250000}
JOBS=${BENCH_JOBS:-8}
THREADS=${BENCH_THREADS:-2}
SERVER_COUNTS=${BENCH_SERVERS:-1 2 4}
WORK=$(realpath -m "${BENCH_DIR:-$BUILD_DIR/bench-scale}")
PYTHON=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
MACHINE=SCALE1
# shellcheck source=bench_common.sh
source "$HERE/bench_common.sh"

command -v psql >/dev/null || die "psql is not installed (scripts/deps.sh installs it)"
bench_check_build
[[ -x $BUILD_DIR/src/jobmanager/VerantixMgr ]] || die "$BUILD_DIR/src/jobmanager/VerantixMgr is missing: build first"

PIDS=()
stop_daemons() {
    local pid
    for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    PIDS=()
}
cleanup() {
    stop_daemons
    bench_pg_stop
}
trap cleanup EXIT
bench_pg_start

echo "Generating $ROWS rows ..."
EXPECT=$("$PYTHON" "$HERE/make_rows.py" --rows "$ROWS" --out "$WORK/data/rows.csv")
WRITTEN=$(echo "$EXPECT" | cut -d, -f2)

RESULTS=$WORK/results.txt
: >"$RESULTS"
for N in $SERVER_COUNTS; do
    echo "Round with $N processing server(s) ..."
    ROUND=$WORK/n$N
    REPO_DB=vxscale_repo_$N
    DEST_DB=vxscale_dest_$N
    mkdir -p "$ROUND/medium/Server"
    PGOPTIONS='-c client_min_messages=warning' psql -Xq -v ON_ERROR_STOP=1 -c "drop database if exists $REPO_DB" -c "create database $REPO_DB" \
        -c "drop database if exists $DEST_DB" -c "create database $DEST_DB" >/dev/null

    export VERANTIX_ROOT=$ROUND/root
    APP=$VERANTIX_ROOT/opt/Quorvale/Verantix/Server
    ln -s "$SVC_PROGRAM" "$ROUND/medium/Server/VerantixSvc"
    ln -s "$BUILD_DIR/src/jobmanager/VerantixMgr" "$ROUND/medium/Server/VerantixMgr"
    ln -s "$BUILD_DIR/bin/VerantixCfg" "$ROUND/medium/Server/VerantixCfg"
    mkdir -p "$ROUND/medium/Server/Lib"
    cp "$BUILD_DIR/bin/Lib/permgate.so" "$ROUND/medium/Server/Lib/"
    # Passwords and connection strings stay in files of mode 0600, never on a command line.
    (
        umask 077
        printf 'db-password=%s\nadmin-password=%s\n' "$PGPASSWORD" \
            "$("$PYTHON" -c 'import secrets; print(secrets.token_urlsafe(18))')" >"$ROUND/secrets"
        printf 'Data Source=%s:%s;Initial Catalog=%s;User ID=%s;Password=%s\n' \
            "$PGHOST" "$PGPORT" "$REPO_DB" "$PGUSER" "$PGPASSWORD" >"$ROUND/repo-pg"
        printf 'Provider=QPSQL;Password=%s;User ID=%s;Data Source=%s:%s;Initial Catalog=%s\n' \
            "$PGPASSWORD" "$PGUSER" "$PGHOST" "$PGPORT" "$DEST_DB" >"$ROUND/dest-pg"
    )
    DB_OPTS=(--db-type 5 --db-server "$PGHOST:$PGPORT" --db-name "$REPO_DB" --db-user "$PGUSER")
    VERANTIX_MACHINE_NAME=$MACHINE "$BUILD_DIR/bin/Install" --medium "$ROUND/medium" --secrets "$ROUND/secrets" \
        "${DB_OPTS[@]}" --sec-db-type 6 --sec-db-name "$ROUND/security.db" --app-path "$APP" \
        --create-repository --install-server --register >"$ROUND/install.log" 2>&1 \
        || die "Install: $(cat "$ROUND/install.log")"
    MACHINES=()
    for ((i = 1; i <= N; i++)); do
        MACHINES+=("SCALE$i")
        if ((i > 1)); then
            VERANTIX_MACHINE_NAME=SCALE$i "$BUILD_DIR/bin/Install" --medium "$ROUND/medium" --secrets "$ROUND/secrets" \
                "${DB_OPTS[@]}" --register >>"$ROUND/install.log" 2>&1 || die "Install --register: $(cat "$ROUND/install.log")"
        fi
    done
    WS_PORT=$("$PYTHON" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    psql -Xq -v ON_ERROR_STOP=1 -d "$REPO_DB" \
        -c "update Sys_Proc_Svr set iThreads = $THREADS, iPollEvery = 5" \
        -c "update Sys_Proc_Svr set iIPPort = $WS_PORT where sProcSvr = '$MACHINE'" \
        -c "update Sys_Proc_Broker set iPollEvery = 5" >/dev/null

    for M in "${MACHINES[@]}"; do
        (cd "$APP" && VERANTIX_MACHINE_NAME=$M exec ./VerantixSvc) >"$ROUND/VerantixSvc-$M.out" 2>&1 &
        PIDS+=($!)
    done
    (cd "$APP" && VERANTIX_MACHINE_NAME=$MACHINE exec ./VerantixMgr) >"$ROUND/VerantixMgr.out" 2>&1 &
    PIDS+=($!)
    # Every server has polled once (its status row says so) before the jobs go in.
    for ((t = 0; t < 600; t++)); do
        IDLE=$(psql -XAtq -d "$REPO_DB" -c "select count(*) from Sys_Proc_Svr where sStatus = 'Idle'")
        [[ $IDLE == "$N" ]] && break
        sleep 0.1
    done
    [[ $IDLE == "$N" ]] || die "only $IDLE of $N servers came up: see $ROUND/*.out"

    mapfile -t JOB_CODES < <("$BUILD_DIR/bin/vx_demo_loader" bench --repository-pg "$ROUND/repo-pg" --machine "$MACHINE" \
        --data "$WORK/data" --dest-pg "$ROUND/dest-pg" --jobs "$JOBS" --unassigned --spread-cores) \
        || die "cannot store the template or submit the jobs"
    for J in "${JOB_CODES[@]}"; do
        "$BUILD_DIR/bin/vx_demo_loader" wait --repository-pg "$ROUND/repo-pg" --job "$J" --timeout 3600 \
            || die "job $J did not complete: $(tail -n 5 "$APP"/Log/*.log)"
    done
    stop_daemons

    IN_TABLE=$(psql -XAtq -d "$DEST_DB" -c "select count(*) from BENCH")
    [[ $IN_TABLE == $((JOBS * WRITTEN)) ]] || die "$IN_TABLE rows in the table, not $((JOBS * WRITTEN))"
    # Batch time: first submission to last completion; waits: submission to start, per job.
    psql -XAtq -F ' ' -d "$REPO_DB" -c "select $N,
            extract(epoch from max(dtProcCompleted) - min(dtSubmited)),
            avg(extract(epoch from dtProcStarted - dtSubmited)),
            max(extract(epoch from dtProcStarted - dtSubmited)),
            count(distinct sProcSvr)
        from Sys_Jobs_Jnl where sStatus = 'Completed'" >>"$RESULTS"
done

"$PYTHON" "$HERE/scale_summary.py" "$RESULTS" "$JOBS" "$ROWS" "$THREADS"
