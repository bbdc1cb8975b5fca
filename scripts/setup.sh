#!/usr/bin/env bash
# Installs what building and testing cgmtarget needs on a Debian machine,
# skipping what is already there.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
          nlohmann-json3-dev libspng-dev libcairo2-dev fontconfig fonts-dejavu-core clang libclang-rt-14-dev
          poppler-utils libxml2-utils
          libmupdf-dev mupdf-tools libharfbuzz-dev libfreetype-dev libjbig2dec0-dev libopenjp2-7-dev libjpeg-dev
          libgumbo-dev libmujs-dev zlib1g-dev libbrotli-dev libpng-dev libpolyclipping-dev gnuplot-nox python3-matplotlib
          fonts-urw-base35 fonts-lmodern
          python3 default-jre-headless
          libtiff-dev libjpeg62-turbo-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
