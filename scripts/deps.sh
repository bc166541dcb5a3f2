#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Runs apt-get update only when something is missing, so a prepared machine starts at once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-websockets-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  libqscintilla2-qt6-dev
  openssl libssl-dev libcurl4-openssl-dev unixodbc-dev tdsodbc odbc-postgresql
  postgresql libpq-dev libsqlite3-dev libxml2-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  systemd distro-info-data iso-codes
  python3-aiosmtpd python3-zeep python3-suds sqlite3 xvfb xauth x11-utils openbox libxcb1-dev libxtst6
  libquazip1-qt6-dev python3-docx libreoffice-writer-nogui poppler-utils
  lua5.4 liblua5.4-dev
  qt6-image-formats-plugins
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
