#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg-dev libboost-dev libsdl2-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libopenmpt-dev libmpg123-dev libopenjp2-7-dev libvorbisidec-dev
  libexpat1-dev libpixman-1-dev
  vorbis-tools sox openmpt123 lame
  libeigen3-dev
  imagemagick libjpeg-turbo-progs giflib-tools libopenjp2-tools netpbm libgif-dev
  xvfb xauth xdotool
  python3
  librsvg2-bin libxml2-utils
)
# One query for all of them, not one a package.
installed=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
              awk '$1 == "ii" { printf "%s ", $2 }' || true)"
missing=()
for p in "${packages[@]}"; do
  if [[ "$installed" != *" $p "* ]]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || echo "install-deps: apt-get update failed, trying with the cached lists"
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
