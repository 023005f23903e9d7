#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# With --run also what only running the program on a desktop needs: the
# desktop's file opener, through which the program starts the text editor.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev qt6-base-dev libgtest-dev googletest
      libgl-dev fonts-noto-cjk xauth libxcb1-dev xvfb icewm)
if [ "${1:-}" = "--run" ]; then
  pkgs+=(xdg-utils)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
