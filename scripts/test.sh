#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole suite: a normal build,
# then an AddressSanitizer + UndefinedBehaviorSanitizer build, then a
# ThreadSanitizer build of the library, its tests and the simulator (a data
# race fails it), then a short run of every fuzz target. A test preset that
# finds no test fails. After the normal build's tests, the dialog frame tests
# run once more on an X server with a window manager (scripts/frames-x11.sh,
# which fails unless they ran and passed).
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/test.sh
Installs what is missing, then builds and runs the whole suite (about an
hour): the default build's tests, the dialog frame tests under Xvfb with
IceWM, the ASan + UBSan build's tests, the ThreadSanitizer build's tests and
every fuzz target for Z60_FUZZ_SECONDS seconds (20 when unset). It takes no
arguments.
EOF
}
for a in "$@"; do
  case $a in -h | --help) usage; exit 0 ;; esac
done
if [ $# -gt 0 ]; then
  echo "scripts/test.sh: unknown argument '$1'" >&2
  echo "usage: scripts/test.sh (no arguments; --help for more)" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
for preset in default sanitize tsan; do
  echo "=== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  if [ "$preset" = default ]; then
    echo "=== dialog frames on X11 (Xvfb, IceWM)"
    scripts/frames-x11.sh build/default
  fi
done
# Every fuzz target for a short, fixed time (clang, libFuzzer, ASan + UBSan).
echo "=== fuzz build"
scripts/fuzz.sh all "${Z60_FUZZ_SECONDS:-20}"
