#!/usr/bin/env bash
# make demo: the server side as a user meets it, on this machine, under one demo folder.
#
# Installs the processing server and the job manager from the build (Install, unattended) with
# an SQLite repository and security database, registers this machine and a demo user, loads a
# sample template (a generated customer file into an SQLite warehouse), starts both daemons in
# the background, submits the template through the SOAP service, waits for "Completed" and
# prints the journal. Both daemons are stopped on every way out; the demo folder stays for
# inspection. Any failure ends the script with the reason and exit status 1.
#
# DEMO_CLIENT=1: after that, installs the desktop client from the build into the demo root,
# starts the daemons again and opens Verantix on the demo repository; the daemons stop when the
# client closes. It needs a desktop (DISPLAY or WAYLAND_DISPLAY) and says so before installing.
set -euo pipefail

BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
DEMO_DIR=$(realpath -m "${DEMO_DIR:-$BUILD_DIR/demo}")
ROWS=${DEMO_ROWS:-5000}
TIMEOUT=${DEMO_TIMEOUT:-45}
PYTHON=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)
MACHINE=DEMO
DEMO_USER=DEMO
STARTED=$SECONDS
CLIENT=${DEMO_CLIENT:-0}

die() { echo "demo FAILED: $*" >&2; exit 1; }
# The last lines of the daemons' own logs (their daily logs and the job logs).
daemon_logs() { tail -n 8 "$APP"/Log/*.log "$DEMO_DIR"/logs/*.out 2>/dev/null || true; }
step() { echo "== $*"; }

if [[ $CLIENT == 1 ]]; then
    [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]] \
        || die "DEMO_CLIENT=1 opens the desktop client, but there is no desktop here (neither DISPLAY nor WAYLAND_DISPLAY is set)"
    for program in src/client/Verantix bin/Lib/permgate_ui.so; do
        [[ -e $BUILD_DIR/$program ]] || die "$BUILD_DIR/$program is missing: run make build first"
    done
fi
for program in bin/Install bin/VerantixCfg bin/vx_demo_loader bin/Lib/permgate.so src/server/VerantixSvc src/jobmanager/VerantixMgr; do
    [[ -e $BUILD_DIR/$program ]] || die "$BUILD_DIR/$program is missing: run make build first"
done
"$PYTHON" -c 'import zeep' 2>/dev/null || die "python3-zeep is not installed for $PYTHON (scripts/deps.sh installs it)"

# --- the demo folder: a fresh root for every fixed folder of the suite -------------------------
# Only a folder an earlier demo made is removed.
if [[ -e $DEMO_DIR && ! -e $DEMO_DIR/.verantix-demo ]]; then
    die "$DEMO_DIR exists and is not a demo folder: choose another DEMO_DIR"
fi
rm -rf "$DEMO_DIR"
# The folder holds the repository, the security database (password hashes) and the warehouse:
# its owner's only.
mkdir -p -m 700 "$DEMO_DIR"
mkdir -p "$DEMO_DIR"/{medium/Server,medium/Client/Lib,data,logs}
touch "$DEMO_DIR/.verantix-demo"
export VERANTIX_ROOT=$DEMO_DIR/root
export VERANTIX_MACHINE_NAME=$MACHINE
REPO=$DEMO_DIR/repository.db
SECURITY=$DEMO_DIR/security.db
WAREHOUSE=$DEMO_DIR/warehouse.db
SECRETS=$DEMO_DIR/secrets
USER_PASSWORD=$DEMO_DIR/demo-user.password
APP=$VERANTIX_ROOT/opt/Quorvale/Verantix/Server

# Passwords: made here, kept in files only the owner reads, never on a command line.
(
    umask 077
    printf 'admin-password=%s\n' "$("$PYTHON" -c 'import secrets; print(secrets.token_urlsafe(18))')" >"$SECRETS"
    "$PYTHON" -c 'import secrets; print(secrets.token_urlsafe(18))' >"$USER_PASSWORD"
)

# The set-up medium, as the installer expects it: the programs under Server/, the configuration
# program under Client/ and Server/ (installed into the Utils folder its desktop entry points
# at), the rights library under Lib/ and Client/Lib/.
ln -s "$BUILD_DIR/src/server/VerantixSvc" "$DEMO_DIR/medium/Server/VerantixSvc"
ln -s "$BUILD_DIR/bin/VerantixCfg" "$DEMO_DIR/medium/Server/VerantixCfg"
ln -s "$BUILD_DIR/bin/VerantixCfg" "$DEMO_DIR/medium/Client/VerantixCfg"
ln -s "$BUILD_DIR/src/jobmanager/VerantixMgr" "$DEMO_DIR/medium/Server/VerantixMgr"
mkdir -p "$DEMO_DIR/medium/Server/Lib"
cp "$BUILD_DIR/bin/Lib/permgate.so" "$DEMO_DIR/medium/Server/Lib/"
cp "$BUILD_DIR/bin/Lib/permgate.so" "$DEMO_DIR/medium/Client/Lib/"
# The client and the windows of the rights library (its log-on window among them).
if [[ $CLIENT == 1 ]]; then
    ln -s "$BUILD_DIR/src/client/Verantix" "$DEMO_DIR/medium/Client/Verantix"
    cp "$BUILD_DIR/bin/Lib/permgate_ui.so" "$DEMO_DIR/medium/Client/Lib/"
fi
# The client's report files, which the build puts in its medium.
if [[ -d $BUILD_DIR/medium/Client/Reports ]]; then
    cp -r "$BUILD_DIR/medium/Client/Reports" "$DEMO_DIR/medium/Client/"
fi
# The client's empty list of registered repositories, which the build writes.
if [[ -e $BUILD_DIR/medium/Client/VerantixRepositories.dbx ]]; then
    cp "$BUILD_DIR/medium/Client/VerantixRepositories.dbx" "$DEMO_DIR/medium/Client/"
fi

step "Installing: repository $REPO, security database $SECURITY"
INSTALL=("$BUILD_DIR/bin/Install" --medium "$DEMO_DIR/medium" --secrets "$SECRETS"
         --db-type 6 --db-name "$REPO" --sec-db-type 6 --sec-db-name "$SECURITY"
         --app-path "$APP" --poll-every 1)
"${INSTALL[@]}" --create-repository >"$DEMO_DIR/logs/install.log" 2>&1 \
    || die "Install --create-repository: $(cat "$DEMO_DIR/logs/install.log")"
"${INSTALL[@]}" --install-server --register >>"$DEMO_DIR/logs/install.log" 2>&1 \
    || die "Install --install-server --register: $(tail -5 "$DEMO_DIR/logs/install.log")"
[[ -x $APP/VerantixSvc && -x $APP/VerantixMgr ]] || die "the installer left no programs in $APP"

step "Generating $ROWS customer rows"
EXPECT=$("$PYTHON" "$HERE/demo/make_customers.py" --rows "$ROWS" --out "$DEMO_DIR/data/customers.csv")
PORT=$("$PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The notification mail goes to a local SMTP sink only when one listens (DEMO_SMTP=host:port).
SMTP=${DEMO_SMTP:-127.0.0.1:1025}
MAIL_ARGS=()
if "$PYTHON" -c "import socket; socket.create_connection(('${SMTP%:*}', int('${SMTP##*:}')), 0.5)" 2>/dev/null; then
    MAIL_ARGS=(--smtp "$SMTP")
fi

step "Registering user $DEMO_USER and loading the template"
TEMPLATE=$("$BUILD_DIR/bin/vx_demo_loader" prepare --repository "$REPO" --security "$SECURITY" --machine "$MACHINE" \
    --port "$PORT" --data "$DEMO_DIR/data" --warehouse "$WAREHOUSE" --user "$DEMO_USER" \
    --password-file "$USER_PASSWORD" "${MAIL_ARGS[@]}") || die "the template loader failed (see above)"

# --- the daemons, stopped on every way out ------------------------------------------------------
PIDS=()
stop_daemons() {
    local pid
    for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    PIDS=()
}
trap stop_daemons EXIT
trap 'exit 130' INT TERM

start_daemons() {
    step "Starting VerantixSvc and VerantixMgr (logs in $DEMO_DIR/logs)"
    (cd "$APP" && exec ./VerantixSvc DEMO) >>"$DEMO_DIR/logs/VerantixSvc.out" 2>&1 &
    PIDS+=($!)
    (cd "$APP" && exec ./VerantixMgr DEMO) >>"$DEMO_DIR/logs/VerantixMgr.out" 2>&1 &
    PIDS+=($!)
}
start_daemons

WSDL="http://127.0.0.1:$PORT/wsdl/IQVInterface"
for _ in $(seq 200); do
    "$PYTHON" -c "import socket,sys; socket.create_connection(('127.0.0.1', $PORT), 0.2)" 2>/dev/null && break
    for pid in "${PIDS[@]}"; do
        kill -0 "$pid" 2>/dev/null || die "a daemon ended at start:
$(daemon_logs)"
    done
    sleep 0.1
done
"$PYTHON" -c "import socket; socket.create_connection(('127.0.0.1', $PORT), 1)" 2>/dev/null \
    || die "the web service did not open port $PORT:
$(daemon_logs)"

step "Submitting template $TEMPLATE through SOAP ($WSDL)"
JOB=$("$PYTHON" "$HERE/demo/demo_submit.py" --wsdl "$WSDL" --user "$DEMO_USER" --password-file "$USER_PASSWORD" \
    --domain DEFAULT_DOMIAN --template "$TEMPLATE" --version 1 --timeout "$TIMEOUT") \
    || die "the job did not complete; the daemons' logs end with:
$(daemon_logs)"

stop_daemons

step "Journal"
"$BUILD_DIR/bin/vx_demo_loader" journal --repository "$REPO" --warehouse "$WAREHOUSE" --job "$JOB" --expect "$EXPECT" \
    || die "the journal is not what the generated file gives (read,written,rejected $EXPECT)"
echo
echo "Repository:        $REPO"
echo "Security database: $SECURITY"
echo "Warehouse:         $WAREHOUSE"
echo "Logs:              $APP/Log and $DEMO_DIR/logs"
if ((${#MAIL_ARGS[@]})); then
    echo "Notification mail: to demo@localhost through the sink on $SMTP"
else
    echo "Notification mail: not configured (no SMTP sink on $SMTP; set DEMO_SMTP=host:port)"
fi
echo "Demo finished in $((SECONDS - STARTED)) s."
[[ $CLIENT == 1 ]] || exit 0

# --- the desktop client on the demo repository --------------------------------------------------
CLIENT_APP=$VERANTIX_ROOT/opt/Quorvale/Verantix/Client
echo
step "Installing the desktop client into $CLIENT_APP"
"$BUILD_DIR/bin/Install" --medium "$DEMO_DIR/medium" --secrets "$SECRETS" \
    --db-type 6 --db-name "$REPO" --sec-db-type 6 --sec-db-name "$SECURITY" \
    --app-path "$CLIENT_APP" --install-client >>"$DEMO_DIR/logs/install.log" 2>&1 \
    || die "Install --install-client: $(tail -5 "$DEMO_DIR/logs/install.log")"
[[ -x $CLIENT_APP/Verantix ]] || die "the installer left no client in $CLIENT_APP"
start_daemons
# The client's own per-user files stay in the demo folder too.
export XDG_CONFIG_HOME=$DEMO_DIR/home/config XDG_DATA_HOME=$DEMO_DIR/home/data
echo
echo "Opening Verantix on the demo repository. Log on as ADMIN with the password on the"
echo "admin-password line of $SECRETS."
echo "The template \"Demo customers\" and its completed job are there (Job History)."
echo "The daemons stop when the client closes."
status=0
(cd "$CLIENT_APP" && ./Verantix) >"$DEMO_DIR/logs/Verantix.out" 2>&1 || status=$?
stop_daemons
((status == 0)) || die "Verantix ended with status $status (see $DEMO_DIR/logs/Verantix.out)"
echo "The client closed; the daemons are stopped."
