#!/usr/bin/env bash
# Installs every Debian package that Vellum's build, tests and programs need.
# Idempotent: packages already present are left alone. Needs root (or sudo).
set -euo pipefail

packages=(
  # build tools
  build-essential cmake ninja-build ccache pkg-config git clang clang-format libclang-rt-14-dev
  # Qt 6 and the editor component
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqscintilla2-qt6-dev libgl-dev libx11-dev
  # core libraries
  libcrypto++-dev libsqlite3-dev sqlite3 libpq-dev pxlib-dev libsecret-1-dev libxlsxwriter-dev
  libcli11-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev postgresql postgresql-client python3 python3-dbfread
  sqlite3-tools
  util-linux xvfb xauth
  # reading back the PDF of vellum-cli report
  poppler-utils
  # the desktop's file types and opener (update-mime-database, update-desktop-database, gio)
  shared-mime-info desktop-file-utils libglib2.0-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: all packages present"
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "bootstrap: these Debian packages are missing and installing them needs root:" >&2
  echo "  ${missing[*]}" >&2
  echo "run this script as root, or install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "bootstrap: done"
