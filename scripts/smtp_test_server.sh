#!/usr/bin/env bash
# A throw-away SMTP server on loopback for the e-mail tests (scripts/smtp_test_server.py, aiosmtpd).
#   smtp_test_server.sh start DIR   make a self-signed certificate, start the server, write DIR/smtp.env
#   smtp_test_server.sh stop DIR    stop the server and remove its files
# smtp.env (mode 0600) holds SMTP_HOST, the three ports (SMTP_PLAIN_PORT, SMTP_STARTTLS_PORT,
# SMTP_TLS_PORT), SMTP_USER, SMTP_PASSWORD, SMTP_CA_FILE (the certificate the tests trust) and
# SMTP_MAIL_DIR (where received messages are stored).
set -euo pipefail

cmd=${1:?start or stop}
dir=${2:?folder}
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3

# Whether the process runs (a child that died stays a zombie until this script ends).
alive() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

case "$cmd" in
start)
  bash "$0" stop "$dir"
  mkdir -p "$dir"
  chmod 700 "$dir"
  /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null || { echo "python3-aiosmtpd is missing (run scripts/deps.sh)" >&2; exit 1; }
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -sha256 \
      -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
      -keyout "$dir/key.pem" -out "$dir/cert.pem" >"$dir/openssl.log" 2>&1 \
    || { echo "cannot make the test certificate" >&2; cat "$dir/openssl.log" >&2; exit 1; }
  chmod 600 "$dir/key.pem"
  # Detached from ctest's process group so that the fixture outlives its start step.
  setsid "$py" "$here/smtp_test_server.py" "$dir" >"$dir/server.log" 2>&1 < /dev/null &
  echo $! > "$dir/smtp.pid"
  # A busy machine may take long to start Python: wait for the env file (written once all three
  # ports listen), and give up only when the process died or after three minutes.
  for _ in $(seq 1 1800); do
    [ -f "$dir/smtp.env" ] && break
    alive "$(cat "$dir/smtp.pid")" || break
    sleep 0.1
  done
  if [ ! -f "$dir/smtp.env" ]; then
    echo "SMTP test server did not start" >&2
    cat "$dir/server.log" >&2 || true
    bash "$0" stop "$dir"
    exit 1
  fi
  # The ports listen before the file is written; a connection proves they accept.
  "$py" - "$dir/smtp.env" <<'PY'
import socket, sys
env = dict(l.strip().split("=", 1) for l in open(sys.argv[1]) if "=" in l)
for key in ("SMTP_PLAIN_PORT", "SMTP_STARTTLS_PORT", "SMTP_TLS_PORT"):
    socket.create_connection((env["SMTP_HOST"], int(env[key])), timeout=60).close()
PY
  echo "SMTP test server on 127.0.0.1 ($(grep -h PORT "$dir/smtp.env" | tr '\n' ' '))"
  ;;
stop)
  if [ -f "$dir/smtp.pid" ]; then
    pid=$(cat "$dir/smtp.pid")
    # Only the server this folder started: the pid may have been reused since.
    if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' < "/proc/$pid/cmdline" | grep -F "smtp_test_server.py $dir" >/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  if [ -d "$dir" ]; then
    rm -rf "$dir/mail"
    rm -f "$dir/smtp.pid" "$dir/smtp.env" "$dir/smtp.env.tmp" "$dir/cert.pem" "$dir/key.pem" \
          "$dir/openssl.log" "$dir/server.log"
  fi
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
