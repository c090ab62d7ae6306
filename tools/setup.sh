#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, then configures and builds.
# Usage: tools/setup.sh BUILD_DIR [cmake options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libpng-dev console-data hershey-fonts-data xvfb xauth lintian strace
          xdotool cups-daemon cups-client cups-filters poppler-utils
          desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl
          clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) != 0 ]] && sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" </dev/null
fi
build=$1; shift
cmake -S "$top" -B "$top/$build" "$@" >/dev/null
cmake --build "$top/$build" -j"$(nproc)"
