#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only those
# that are missing, without prompts. Uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache mold pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libqscintilla2-qt6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libdw-dev libelf-dev
  sqlite3 libsqlite3-dev sqlite3-doc libsqlite3-mod-csvtable libsqlite3-mod-zipfile libsqlite3-mod-impexp sqlite3-pcre
  libicu-dev libsqlcipher0 sqlcipher openssl libcurl4-openssl-dev libssl-dev strace
  python3
  unixodbc-dev libsqliteodbc odbc-postgresql postgresql
  libxlsxwriter-dev libzip-dev python3-openpyxl python3-odf libxml2-utils xsltproc
  rapidjson-dev libuchardet-dev uchardet
  shared-mime-info desktop-file-utils xdg-utils libfile-mimeinfo-perl libglib2.0-bin
  xvfb xauth x11-utils xdotool xclip imagemagick openbox qt6-image-formats-plugins libqt6svg6 jq
  qtkeychain-qt6-dev gnome-keyring libsecret-tools dbus
)
# The SQLite builds take their sources from npm packages (`npm pack`); any npm will
# do, Debian's only where there is none.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "Missing packages: ${missing[*]}. Install them as root (apt-get install ${missing[*]})." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
