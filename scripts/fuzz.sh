#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs them.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]   one target
#   scripts/fuzz.sh all SECONDS                              every target, in parallel
#   scripts/fuzz.sh list                                     the targets
# Each run starts from the seed corpus in fuzz/corpus/TARGET and keeps what it
# finds in build/fuzz/work/TARGET/ (the source tree is not written). A crash
# leaves its input there as crash-*; the run then fails.
# The arguments are checked, and `list` answered, before anything is
# installed or built.
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/fuzz.sh list | all SECONDS | TARGET SECONDS [libFuzzer options...]
  list                     the targets
  all SECONDS              every target for SECONDS seconds, in parallel
  TARGET SECONDS [opts]    one target, libFuzzer options (-name=value) after the seconds
Builds the fuzz preset (clang, libFuzzer, ASan + UBSan) first, installing what
is missing. Each run starts from fuzz/corpus/TARGET and keeps what it finds in
build/fuzz/work/TARGET/; a crash leaves crash-* there and fails the run.
EOF
}
refuse() {
  echo "scripts/fuzz.sh: $1" >&2
  echo "usage: scripts/fuzz.sh list | all SECONDS | TARGET SECONDS [libFuzzer options...] (--help for more)" >&2
  exit 2
}
cd "$(dirname "$0")/.."

# The targets, as fuzz/CMakeLists.txt declares them (each from fuzz/NAME.cpp).
targets() {
  local t
  for t in $(sed -n 's/^z60_fuzz_target(\([A-Za-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt); do
    [ -f "fuzz/$t.cpp" ] && echo "$t"
  done
  return 0
}
# seconds VALUE: refuses a run time that is not a whole number of seconds
# (0 is libFuzzer's "no limit").
seconds() {
  [[ ${1:-} =~ ^[0-9]+$ ]] || refuse "SECONDS must be a whole number of seconds, not '${1:-}'"
}

case "${1:-}" in
  -h | --help)
    usage; exit 0 ;;
  list)
    [ $# -eq 1 ] || refuse "list takes no argument"
    targets; exit 0 ;;
  all)
    [ $# -le 2 ] || refuse "all takes only SECONDS"
    seconds "${2:-}" ;;
  "")
    refuse "no target" ;;
  *)
    targets | grep -x -F -e "$1" >/dev/null || refuse "no fuzz target '$1' (scripts/fuzz.sh list)"
    seconds "${2:-}" ;;
esac

scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# run_one TARGET SECONDS [options...]: runs it, prints one summary line.
run_one() {
  local t=$1 secs=$2; shift 2
  local work=build/fuzz/work/$t
  mkdir -p "$work/corpus"
  local rc=0
  "build/fuzz/bin/fuzz_$t" "$work/corpus" "fuzz/corpus/$t" -max_total_time="$secs" -timeout=10 \
      -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/" "$@" \
      >"$work/log" 2>&1 || rc=$?
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "$t: ${execs:-?} executions in ${secs} s, no fault"
  else
    echo "$t: FAULT after ${execs:-?} executions (exit $rc); log $work/log"
    grep -m1 -E "ERROR: |runtime error|SUMMARY" "$work/log" || true
  fi
  return $rc
}

case "$1" in
  all)
    secs=$2
    pids=(); names=()
    for t in $(targets); do
      run_one "$t" "$secs" >"build/fuzz/work-$t.summary" 2>&1 &
      pids+=($!); names+=("$t")
    done
    failed=0
    for i in "${!pids[@]}"; do
      wait "${pids[$i]}" || failed=1
      cat "build/fuzz/work-${names[$i]}.summary"
      rm -f "build/fuzz/work-${names[$i]}.summary"
    done
    exit $failed ;;
  *)
    t=$1; secs=$2; shift 2
    run_one "$t" "$secs" "$@" ;;
esac
