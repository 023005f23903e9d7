#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark;
# `scripts/bench.sh soak` runs the soak benches (soak_*, app_soak_*) instead
# (`soak --cycles N` gives each run N cycles),
# which take about ten minutes and are left out of the plain run.
# Each bench has a time limit (Z60_BENCH_TIMEOUT seconds when set, else 1200,
# and 3600 for a soak bench, 3600 for every 100,000 cycles of --cycles N);
# one that runs past it is stopped and counts as failed. A limit that is not
# a whole number of seconds from 1 to 999999999 is refused before anything
# is installed or built; set but empty, it counts as not set. The benches
# judge a quiet machine: the load average is printed before each bench, with
# a warning when it is above the number of cores.
set -euo pipefail
shopt -s extglob
usage() {
  soak_range
  cat <<EOF
usage: scripts/bench.sh [soak [--cycles N]]
Installs what is missing, builds the default preset and runs the benchmarks:
  (no argument)     every benchmark (bench_*, app_bench_*)
  soak              the soak benches instead (soak_*, app_soak_*), about ten minutes
  soak --cycles N   the soak benches with N cycles per run (--cycles=N too),
                    N from $least to $largest
Each bench has a time limit: Z60_BENCH_TIMEOUT seconds (a whole number from
1 to 999999999; empty is not set), else 1200 (a soak bench 3600, and 3600
for every 100,000 cycles of --cycles N). The benches judge a quiet machine:
the load average is printed before each bench, with a warning when it is
above the number of cores.
EOF
}
# The range of cycles every soak takes, read where the soaks keep it, so
# that a count they would refuse is refused before anything is built.
soak_range() {
  local header
  header="$(dirname "$0")/../bench/soak_report.h"
  least=$(sed -n 's/.*kLeastUnitsForAll = \([0-9]*\);.*/\1/p' "$header")
  largest=$(sed -n 's/.*kLargestUnits = \([0-9]*\);.*/\1/p' "$header")
  [ -n "$least" ] && [ -n "$largest" ] || { echo "scripts/bench.sh: no range of cycles in $header" >&2; exit 2; }
}
refuse() {
  echo "scripts/bench.sh: $1" >&2
  echo "usage: scripts/bench.sh [soak [--cycles N]] (--help for more)" >&2
  exit 2
}
for a in "$@"; do
  case $a in -h | --help) usage; exit 0 ;; esac
done
# The time limit: digits only (no sign, unit or exponent), not all zeros, at
# most nine of them once leading zeros are gone, so that the shell's
# arithmetic holds it.
timeout_limit=
if [ -n "${Z60_BENCH_TIMEOUT:-}" ]; then
  digits=${Z60_BENCH_TIMEOUT##+(0)}
  if ! [[ $Z60_BENCH_TIMEOUT =~ ^[0-9]+$ ]] || [ -z "$digits" ] || [ "${#digits}" -gt 9 ]; then
    refuse "Z60_BENCH_TIMEOUT=$Z60_BENCH_TIMEOUT refused: a whole number of seconds from 1 to 999999999"
  fi
  timeout_limit=$digits
fi
# The soak benches take --cycles N; the plain run takes no argument.
soak=
args=()
if [ $# -gt 0 ]; then
  [ "$1" = soak ] || refuse "unknown argument '$1'"
  soak=1
  shift
  given=
  if [ $# -eq 2 ] && [ "$1" = --cycles ]; then
    cycles=$2
    given=1
  elif [ $# -eq 1 ] && [[ $1 == --cycles=* ]]; then
    cycles=${1#--cycles=}
    given=1
  elif [ $# -gt 0 ]; then
    refuse "unknown arguments after soak: '$*' (only --cycles N)"
  fi
  if [ -n "$given" ]; then
    soak_range
    digits=${cycles##+(0)}
    if ! [[ $cycles =~ ^[0-9]+$ ]] || [ "${#digits}" -gt "${#largest}" ] ||
       [ "$((10#0$digits))" -lt "$least" ] || [ "$((10#0$digits))" -gt "$largest" ]; then
      refuse "soak --cycles '$cycles' refused: a whole number from $least to $largest"
    fi
    args=(--cycles "$((10#0$digits))")
  fi
fi
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Every benchmark runs, even after one has missed its target; the script
# fails at the end when any of them did.
pattern=(build/default/bin/bench_* build/default/bin/app_bench_*)
limit=1200
if [ -n "$soak" ]; then
  pattern=(build/default/bin/soak_* build/default/bin/app_soak_*)
  # An hour for the default counts, and an hour for every 100,000 cycles
  # given, so that the largest count the soaks take can run to its end.
  limit=3600
  if [ ${#args[@]} -gt 0 ]; then
    limit=$((3600 * ((args[1] + 99999) / 100000)))
  fi
fi
limit=${timeout_limit:-$limit}
# The machine's load as a bench starts: the 1, 5 and 15 minute load averages
# beside the cores, and a warning when the last minute's is above them (the
# figures then are another program's as much as the bench's).
print_load() {
  local one five fifteen cores
  read -r one five fifteen _ < /proc/loadavg
  cores=$(nproc)
  echo "load average $one $five $fifteen (1, 5, 15 min), $cores cores: reported"
  if awk -v load="$one" -v cores="$cores" 'BEGIN { exit !(load + 0 > cores + 0) }'; then
    echo "WARNING: the 1-minute load average $one is above the $cores cores: the benches judge a quiet machine"
  fi
}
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
  print_load
  rc=0
  started=$SECONDS
  timeout --kill-after=30 "$limit" stdbuf -oL "$b" "${args[@]}" &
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
