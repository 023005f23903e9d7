#!/usr/bin/env bash
# The counts the benches and soaks are given: bench_counts.sh <bin dir>.
# A count that is not a whole number, or outside the range the bench can
# judge and hold, is refused before anything runs: exit 2 at once, with the
# range named on the error output. An argument given empty ("") is no count
# either; each line is read as the shell reads it, so that "" stays an
# empty argument.
set -uo pipefail
bin=${1:?usage: bench_counts.sh <bin dir>}
failed=0
# range | environment and command (the bench's name first)
while IFS='|' read -r range cmd; do
  range=$(echo $range)
  status=0
  err=$(cd "$bin" && eval "timeout 20 env QT_QPA_PLATFORM=offscreen $cmd" 2>&1 >/dev/null) || status=$?
  if [ "$status" -ne 2 ] || [[ $err != *"from $range"* ]]; then
    echo "FAIL: $cmd: exit $status (expected 2 naming 'from $range'): ${err:0:160}"
    failed=1
  fi
done <<'CASES'
1000 to 100000             | Z60_BENCH_CYCLES=3 ./app_bench_auto_test
1000 to 100000             | Z60_BENCH_CYCLES=abc ./app_bench_auto_test
1000 to 100000             | Z60_BENCH_CYCLES=100001 ./app_bench_auto_test
5000 to 100000             | Z60_BENCH_CYCLES=4999 ./app_bench_automove
4 to 3600, or 0            | Z60_BENCH_REAL_SECONDS=abc ./app_bench_automove
4 to 3600, or 0            | Z60_BENCH_REAL_SECONDS=-1 ./app_bench_automove
4 to 3600, or 0            | Z60_BENCH_REAL_SECONDS=3 ./app_bench_automove
6000 to 100000             | Z60_BENCH_PASSES=6000x ./app_bench_script
1 to 10000                 | Z60_BENCH_SHOWN_PASSES=0 ./app_bench_script
6000 to 1000000            | Z60_BENCH_RECORD_PASSES=1000001 ./app_bench_script
1000 to 1000000            | ./app_bench_hid 999
1000 to 1000000            | ./app_bench_hid +5000
1000 to 1000000            | ./app_bench_hid ""
5000 to 1000000            | ./soak_roads --cycles 6000x
5000 to 1000000            | ./soak_roads --cycles
5000 to 1000000            | ./soak_roads --cycles ""
5000 to 1000000            | ./app_soak_own_hid --cycles ""
5000 to 1000000            | ./app_soak_own_hid --cycles=1000001
3000 to 1000000            | ./app_soak_windows --cycles 2999
3000 to 1000000            | ./app_soak_windows --cycles=
3000 to 1000000            | ./app_soak_windows --cycles ""
CASES
[ "$failed" -eq 0 ] && echo "pass"
exit "$failed"
