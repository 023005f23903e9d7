#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole suite: a normal build,
# then an AddressSanitizer + UndefinedBehaviorSanitizer build, then a
# ThreadSanitizer build of the library, its tests and the simulator (a data
# race fails it), then a short run of every fuzz target. After the normal
# build's tests, the dialog frame tests run once more on an X server with a
# window manager.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
for preset in default sanitize tsan; do
  echo "=== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  if [ "$preset" = default ]; then
    # The dialog frames as a window manager shows them: the frame tests on an
    # X server (Xvfb) with IceWM, which follows the Motif functions a window
    # asks for. The rest of the suite runs offscreen.
    echo "=== dialog frames on X11 (Xvfb, IceWM)"
    Z60_LIB_DIR="$PWD/build/default/bin" xvfb-run -a bash -c '
      icewm >/dev/null 2>&1 & wm=$!
      rc=0
      QT_QPA_PLATFORM=xcb Z60_WM_REQUIRED=1 build/default/bin/main_tests --gtest_filter="DialogFramesX11.*" || rc=$?
      kill "$wm"
      exit "$rc"'
  fi
done
# Every fuzz target for a short, fixed time (clang, libFuzzer, ASan + UBSan).
echo "=== fuzz build"
scripts/fuzz.sh all "${Z60_FUZZ_SECONDS:-20}"
