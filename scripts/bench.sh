#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark;
# `scripts/bench.sh soak` runs the soak benches (soak_*, app_soak_*) instead,
# which take about ten minutes and are left out of the plain run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [ "${1:-}" = soak ]; then
  shift
  status=0
  for b in build/default/bin/soak_* build/default/bin/app_soak_*; do
    [ -x "$b" ] || continue
    echo "=== $(basename "$b")"
    "$b" "$@" || status=1
  done
  exit $status
fi
for b in build/default/bin/bench_* build/default/bin/app_bench_*; do
  [ -x "$b" ] || continue
  echo "=== $(basename "$b")"
  "$b"
done
