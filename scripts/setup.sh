#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: only runs
# apt-get when something is missing, so a warm machine pays almost nothing.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ clang libclang-rt-14-dev ccache clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev fonts-dejavu-core libgl-dev
  libsqlite3-dev sqlite3 libdeflate-dev libcurl4-openssl-dev liblua5.4-dev libsecret-1-dev
  libasound2-dev sox espeak-ng shared-mime-info desktop-file-utils
  # test peers and real data
  stockfish ethereal-chess toga2 glaurung fairymax phalanx hoichess sjeng
  gnuchess gnuchess-book fairy-stockfish
  pgn-extract polyglot python3-pyftpdlib xvfb xauth pychess
  dbus dbus-daemon python3-dbus
  scid
  # manual pages: the docs test reads them with groff
  groff-base
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
