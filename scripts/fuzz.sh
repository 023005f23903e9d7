#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs them.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]   one target
#   scripts/fuzz.sh all SECONDS                              every target, in parallel
#   scripts/fuzz.sh list                                     the targets
# Each run starts from the seed corpus in fuzz/corpus/TARGET and keeps what it
# finds in build/fuzz/work/TARGET/ (the source tree is not written). A crash
# leaves its input there as crash-*; the run then fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

targets() {
  for b in build/fuzz/bin/fuzz_*; do [ -x "$b" ] && basename "$b" | sed 's/^fuzz_//'; done
}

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

case "${1:-}" in
  list)
    targets ;;
  all)
    secs=${2:?seconds}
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
  "")
    echo "usage: scripts/fuzz.sh TARGET|all SECONDS [libFuzzer options...] | list" >&2; exit 2 ;;
  *)
    t=$1; secs=${2:?seconds}; shift 2
    [ -x "build/fuzz/bin/fuzz_$t" ] || { echo "no fuzz target $t (scripts/fuzz.sh list)" >&2; exit 2; }
    run_one "$t" "$secs" "$@" ;;
esac
