#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark;
# `scripts/bench.sh soak` runs the soak benches (soak_*, app_soak_*) instead,
# which take about ten minutes and are left out of the plain run.
# Each bench has a time limit (Z60_BENCH_TIMEOUT seconds when set, else 1200,
# and 3600 for a soak bench); one that runs past it is stopped and counts as
# failed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Every benchmark runs, even after one has missed its target; the script
# fails at the end when any of them did.
pattern=(build/default/bin/bench_* build/default/bin/app_bench_*)
limit=1200
if [ "${1:-}" = soak ]; then
  shift
  pattern=(build/default/bin/soak_* build/default/bin/app_soak_*)
  limit=3600
fi
limit=${Z60_BENCH_TIMEOUT:-$limit}
# The bench runs in the background under `timeout` (in a process group of
# its own, so that the limit stops whatever it started too), its output
# line by line so that a stopped bench still shows how far it came; an
# interrupt stops it as well.
running=
trap '[ -n "$running" ] && kill -TERM "$running" 2>/dev/null; exit 130' INT TERM
status=0
missed=()
for b in "${pattern[@]}"; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "=== $name"
  rc=0
  started=$SECONDS
  timeout --kill-after=30 "$limit" stdbuf -oL "$b" "$@" &
  running=$!
  wait "$running" || rc=$?
  running=
  if [ $rc -eq 0 ]; then
    echo "=== $name: every target met"
  elif [ $rc -eq 124 ] || { [ $rc -eq 137 ] && [ $((SECONDS - started)) -ge "$limit" ]; }; then
    echo "=== $name: FAILED (timed out after $limit s)"
    status=1
    missed+=("$name (timed out)")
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
