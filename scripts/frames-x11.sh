#!/usr/bin/env bash
# The dialog frames as a window manager shows them: the frame tests of a
# built tree (frames-x11.sh [build dir], build/default when none is given) on
# an X server (Xvfb) with IceWM, which follows the Motif functions a window
# asks for. scripts/test.sh runs it after the normal build's tests.
# It passes only when tests ran and every one of them passed: a filter that
# matches nothing (a renamed suite) or a test that skipped fails it.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/frames-x11.sh [build dir]
Runs the dialog frame tests of a built tree (build/default when no build dir
is given) on an X server (Xvfb) with the IceWM window manager; it fails
unless they ran and every one passed.
EOF
}
for a in "$@"; do
  case $a in -h | --help) usage; exit 0 ;; esac
done
if [ $# -gt 1 ] || [[ ${1:-} == -* ]]; then
  echo "scripts/frames-x11.sh: unknown argument '${2:-$1}'" >&2
  echo "usage: scripts/frames-x11.sh [build dir] (--help for more)" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/default}/bin" && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
Z60_LIB_DIR="$bin" xvfb-run -a bash -c '
  icewm >/dev/null 2>&1 & wm=$!
  rc=0
  QT_QPA_PLATFORM=xcb Z60_WM_REQUIRED=1 "$1"/main_tests --gtest_filter="DialogFramesX11.*" || rc=$?
  kill "$wm"
  exit "$rc"' frames "$bin" | tee "$log"
ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log")
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log")
if [ -z "$ran" ] || [ "$ran" -eq 0 ] || [ "$passed" != "$ran" ]; then
  echo "frames-x11.sh: ${ran:-no} dialog frame tests ran, ${passed:-none} passed: the frames were not seen" >&2
  exit 1
fi
