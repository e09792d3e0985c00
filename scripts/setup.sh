#!/usr/bin/env bash
# Installs every Debian and npm package that building, testing and running quelto need.
# Idempotent: packages already present are skipped, and a stamp of the list found installed makes a
# second run cost well under a second.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  build-essential cmake ninja-build pkg-config git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost1.81-dev libboost-url1.81-dev
  libcurl4-openssl-dev nlohmann-json3-dev libre2-dev libicu-dev libssl-dev
  libyaml-dev libsqlite3-dev libpng-dev libjpeg62-turbo-dev libfontconfig-dev libfmt-dev
  libx11-dev libxrandr-dev libxtst-dev
  clang libclang-rt-14-dev
  fonts-dejavu-core
  chromium cmark-gfm x11-apps x11-utils xvfb poppler-utils wrk zenity xdotool openbox wmctrl
  nodejs
)

# A stamp of the list last found installed: with it a set-up already done costs no package queries.
debian_stamp=build/.setup-debian-packages
if [ ! -f "$debian_stamp" ] || [ "$(cat "$debian_stamp")" != "${debian_packages[*]}" ] || ! command -v npm >/dev/null; then
  missing=()
  for package in "${debian_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
  done
  # Debian's nodejs comes without npm (a Node.js that ships its own npm needs no extra package).
  command -v npm >/dev/null || missing+=(npm)
  if ((${#missing[@]})); then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  command -v npm >/dev/null || { echo "setup: npm is missing (install Debian's npm or Node.js with npm)" >&2; exit 1; }
  mkdir -p build
  echo "${debian_packages[*]}" > "$debian_stamp"
fi

# Front-end and test packages, pinned by ui/package-lock.json.
if [ -f ui/package.json ]; then
  stamp=ui/node_modules/.installed-lock
  if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
    cp ui/package-lock.json "$stamp"
  fi
fi
