#!/bin/bash
# Installs what Promilog needs from Debian 12's packages (skips what is there).
set -euo pipefail
packages=(g++ cmake make pkg-config ccache
          qt6-base-dev libqt6sql6-sqlite libsqlite3-dev qt6-serialport-dev qt6-qpa-plugins qt6-translations-l10n
          libxlsxwriter-dev mdbtools-dev libgl-dev
          qt6-charts-dev libqt6opengl6-dev libqt6sql6-psql libpq-dev postgresql
          fonts-liberation2 desktop-file-utils appstream lintian dpkg-dev file
          xvfb xauth openbox xdotool x11-utils poppler-utils fonts-dejavu-core unzip
          clang libclang-rt-14-dev libfuzzer-14-dev sqlite3
          fakeroot cmark-gfm librsvg2-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
