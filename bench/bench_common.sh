# Shared steps of the benchmark scripts (sourced by load_bench.sh, load_bench_pg.sh and
# scale_bench.sh). They use the caller's BUILD_DIR, WORK, PYTHON and MACHINE (and ROOT for the
# PostgreSQL cluster) and set REPO, APP, PID and PEAK_KB.
# BENCH_SVC names another VerantixSvc to install than the build's (an earlier build's copy, to
# measure before and after on the same machine in one sitting).
SVC_PROGRAM=$(realpath "${BENCH_SVC:-$BUILD_DIR/src/server/VerantixSvc}")

die() { echo "bench FAILED: $*" >&2; exit 1; }

bench_check_build() {
    local program
    for program in bin/Install bin/vx_demo_loader; do
        [[ -e $BUILD_DIR/$program ]] || die "$BUILD_DIR/$program is missing: build first"
    done
    [[ -x $SVC_PROGRAM ]] || die "$SVC_PROGRAM is missing: build first"
}

# A fresh benchmark folder; only a folder an earlier run made is removed.
bench_fresh_folder() {
    if [[ -e $WORK && ! -e $WORK/.verantix-bench ]]; then
        die "$WORK exists and is not a benchmark folder: choose another BENCH_DIR"
    fi
    rm -rf "$WORK"
    mkdir -p "$WORK"/{medium/Server,data}
    touch "$WORK/.verantix-bench"
}

# The suite installed under $WORK/root with an SQLite repository, this machine registered.
bench_install() {
    export VERANTIX_ROOT=$WORK/root
    export VERANTIX_MACHINE_NAME=$MACHINE
    REPO=$WORK/repository.db
    APP=$VERANTIX_ROOT/opt/Quorvale/Verantix/Server
    ln -s "$SVC_PROGRAM" "$WORK/medium/Server/VerantixSvc"
    ln -s "$BUILD_DIR/src/jobmanager/VerantixMgr" "$WORK/medium/Server/VerantixMgr"
    ln -s "$BUILD_DIR/bin/VerantixCfg" "$WORK/medium/Server/VerantixCfg"
    mkdir -p "$WORK/medium/Server/Lib"
    cp "$BUILD_DIR/bin/Lib/permgate.so" "$WORK/medium/Server/Lib/"
    (umask 077 && printf 'admin-password=%s\n' "$("$PYTHON" -c 'import secrets; print(secrets.token_urlsafe(18))')" >"$WORK/secrets")
    "$BUILD_DIR/bin/Install" --medium "$WORK/medium" --secrets "$WORK/secrets" --db-type 6 --db-name "$REPO" \
        --sec-db-type 6 --sec-db-name "$WORK/security.db" --app-path "$APP" \
        --create-repository --install-server --register >"$WORK/install.log" 2>&1 || die "Install: $(cat "$WORK/install.log")"
    # The file rejects one row in 1,250: above 2.5M rows that passes the default validation set's
    # 2,000 rejections a job, which would stop run 1.
    sqlite3 "$REPO" "update Sys_ErrorsSet set iMaxErrors = max(iMaxErrors, ${ROWS:-0} / 1000)" \
        || die "cannot raise the rejection limit"
}

# Runs VerantixSvc until job $1 completes (timeout $2 seconds); PEAK_KB: its peak resident memory;
# CPU_SECONDS: the processor time it used (start-up and idle polls included), which a busy
# machine disturbs far less than the elapsed time.
# With BENCH_PERF set, "perf record -g" samples the server while it runs, into
# $BENCH_PERF-job<code>.data (read it with "perf report -i FILE --no-children"). BENCH_WRAP runs
# the server under another program, e.g. the instruction counts of the record loop alone:
#   BENCH_WRAP="valgrind --tool=callgrind --toggle-collect=vx::server::PopulateFromDB*
#   --callgrind-out-file=/tmp/cg.%p" BENCH_ROWS=20000 bash bench/load_bench.sh BUILD_DIR
bench_run_job() {
    local perf_pid=
    # shellcheck disable=SC2086 # BENCH_WRAP is a command line of its own (valgrind ...)
    (cd "$APP" && exec ${BENCH_WRAP:-} ./VerantixSvc BENCH) >"$WORK/VerantixSvc.out" 2>&1 &
    PID=$!
    if [[ -n ${BENCH_PERF:-} ]]; then
        perf record -g -q -o "$BENCH_PERF-job$1.data" -p "$PID" >/dev/null 2>&1 &
        perf_pid=$!
    fi
    "$BUILD_DIR/bin/vx_demo_loader" wait --repository "$REPO" --job "$1" --timeout "$2" \
        || die "the job did not complete: $(tail -n 5 "$APP"/Log/*.log)"
    if [[ -n $perf_pid ]]; then
        kill -INT "$perf_pid" 2>/dev/null && wait "$perf_pid" 2>/dev/null || true
    fi
    PEAK_KB=$(awk '/^VmHWM:/ {print $2}' "/proc/$PID/status")
    CPU_SECONDS=$(awk -v hz="$(getconf CLK_TCK)" '{printf "%.2f", ($14 + $15) / hz}' "/proc/$PID/stat")
    kill -TERM "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true
    PID=
}

# Stores the benchmark template into the destination DEST_OPTS names (an array of
# "vx_demo_loader" options), runs its job to completion, checks the journal against the file
# ($EXPECT; with --straight in $@ the template has no validation rules and rejects nothing) and
# sets SVC_SECONDS (the journal's processing time), CPU_SECONDS and PEAK_KB.
bench_load() {
    local job journal expect=$EXPECT
    [[ ${1:-} == --straight ]] && expect="${EXPECT%%,*},${EXPECT%%,*},0"
    job=$("$BUILD_DIR/bin/vx_demo_loader" bench --repository "$REPO" --machine "$MACHINE" --data "$WORK/data" \
        "${DEST_OPTS[@]}" "$@") || die "cannot store the benchmark template"
    bench_run_job "$job" 3600
    journal=$("$BUILD_DIR/bin/vx_demo_loader" journal --repository "$REPO" --job "$job" --expect "$expect" \
        "${DEST_OPTS[@]}") || die "the journal does not match: $journal"
    echo "$journal"
    echo "  VerantixSvc: processor time $CPU_SECONDS s, peak resident memory $((PEAK_KB / 1024)) MB"
    SVC_SECONDS=$(echo "$journal" | sed -n 's/.*processing time \([0-9.]*\) s.*/\1/p')
}

# Runs 0 (--straight) and 1 into the destination DEST_OPTS names: SVC0_SECONDS, CPU0_SECONDS,
# SVC1_SECONDS and CPU1_SECONDS.
bench_load_runs() {
    echo "Run 0: straight mapping, no validation rules ..."
    bench_load --straight
    SVC0_SECONDS=$SVC_SECONDS
    CPU0_SECONDS=$CPU_SECONDS
    echo "Run 1: mapping and validation rules ..."
    bench_load
    SVC1_SECONDS=$SVC_SECONDS
    CPU1_SECONDS=$CPU_SECONDS
}

# A fresh benchmark folder with a throw-away PostgreSQL cluster in it (scripts/pg_test_server.sh,
# under the caller's ROOT); a cluster an earlier run left goes first. Exports the cluster's PG*
# variables. The caller's clean-up runs bench_pg_stop.
bench_pg_start() {
    [[ -e $WORK/.verantix-bench && -e $WORK/pg ]] && bench_pg_stop
    bench_fresh_folder
    mkdir -p "$WORK/pg"
    bash "$ROOT/scripts/pg_test_server.sh" start "$WORK/pg" >/dev/null || die "the PostgreSQL server did not start"
    set -a
    # shellcheck disable=SC1091
    source "$WORK/pg/pg.env"
    set +a
}

bench_pg_stop() {
    bash "$ROOT/scripts/pg_test_server.sh" stop "$WORK/pg" >/dev/null 2>&1 || true
}
