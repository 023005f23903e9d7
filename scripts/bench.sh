#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for b in build/default/bin/bench_* build/default/bin/app_bench_*; do
  [ -x "$b" ] || continue
  echo "=== $(basename "$b")"
  "$b"
done
