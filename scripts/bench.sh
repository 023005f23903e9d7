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
# Every benchmark runs, even after one has missed its target; the script
# fails at the end when any of them did.
pattern=(build/default/bin/bench_* build/default/bin/app_bench_*)
if [ "${1:-}" = soak ]; then
  shift
  pattern=(build/default/bin/soak_* build/default/bin/app_soak_*)
fi
status=0
missed=()
for b in "${pattern[@]}"; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "=== $name"
  rc=0
  "$b" "$@" || rc=$?
  if [ $rc -eq 0 ]; then
    echo "=== $name: every target met"
  else
    echo "=== $name: FAILED (exit $rc)"
    status=1
    missed+=("$name")
  fi
done
if [ $status -ne 0 ]; then
  echo "=== benchmarks that failed or missed a target: ${missed[*]}"
fi
exit $status
