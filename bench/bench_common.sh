# Shared steps of the load benchmarks (sourced by load_bench.sh and load_bench_pg.sh). They use
# the caller's BUILD_DIR, WORK, PYTHON and MACHINE and set REPO, APP, PID and PEAK_KB.

die() { echo "bench FAILED: $*" >&2; exit 1; }

bench_check_build() {
    local program
    for program in bin/Install bin/vx_demo_loader src/server/VerantixSvc; do
        [[ -e $BUILD_DIR/$program ]] || die "$BUILD_DIR/$program is missing: build first"
    done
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
    ln -s "$BUILD_DIR/src/server/VerantixSvc" "$WORK/medium/Server/VerantixSvc"
    ln -s "$BUILD_DIR/src/jobmanager/VerantixMgr" "$WORK/medium/Server/VerantixMgr"
    (umask 077 && printf 'admin-password=%s\n' "$("$PYTHON" -c 'import secrets; print(secrets.token_urlsafe(18))')" >"$WORK/secrets")
    "$BUILD_DIR/bin/Install" --medium "$WORK/medium" --secrets "$WORK/secrets" --db-type 6 --db-name "$REPO" \
        --sec-db-type 6 --sec-db-name "$WORK/security.db" --app-path "$APP" \
        --create-repository --install-server --register >"$WORK/install.log" 2>&1 || die "Install: $(cat "$WORK/install.log")"
}

# Runs VerantixSvc until job $1 completes (timeout $2 seconds); PEAK_KB: its peak resident memory.
bench_run_job() {
    (cd "$APP" && exec ./VerantixSvc BENCH) >"$WORK/VerantixSvc.out" 2>&1 &
    PID=$!
    "$BUILD_DIR/bin/vx_demo_loader" wait --repository "$REPO" --job "$1" --timeout "$2" \
        || die "the job did not complete: $(tail -n 5 "$APP"/Log/*.log)"
    PEAK_KB=$(awk '/^VmHWM:/ {print $2}' "/proc/$PID/status")
    kill -TERM "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true
    PID=
}
