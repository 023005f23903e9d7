#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# With --run also what only running the program on a desktop needs: the
# desktop's file opener, through which the program starts the text editor.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/install-deps.sh [--run]
Installs the Debian packages the build, the tests and the program need (with
apt-get, through sudo unless run as root), only those that are missing.
  --run   also what running the program on a desktop needs (xdg-utils)
EOF
}
refuse() {
  echo "scripts/install-deps.sh: unknown argument '$1'" >&2
  echo "usage: scripts/install-deps.sh [--run] (--help for more)" >&2
  exit 2
}
for a in "$@"; do
  case $a in -h | --help) usage; exit 0 ;; esac
done
case "${1:-}" in "" | --run) ;; *) refuse "$1" ;; esac
[ $# -le 1 ] || refuse "$2"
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
