#!/usr/bin/env bash
# The scripts' arguments: usage.sh <source dir>.
# Each script under scripts/ answers -h/--help with its usage and exit 0, and
# test.sh, bench.sh, fuzz.sh, install-deps.sh and frames-x11.sh refuse an
# argument they do not know with exit 2 and a usage line, all before
# installing or building anything (bench.sh soak also a count of cycles
# outside the soaks' range or given empty, and bench.sh a time limit in
# Z60_BENCH_TIMEOUT that is not a whole number of seconds above 0): the
# scripts run under a PATH where the package tools, the build tools and the
# X server are stubs that note the call and fail. `fuzz.sh list` names the fuzz targets, read from the sources
# (every fuzz/NAME.cpp that defines LLVMFuzzerTestOneInput), without a build.
set -uo pipefail
export LC_ALL=C
src=$(cd "${1:?usage: usage.sh <source dir>}" && pwd)
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
for tool in apt-get sudo dpkg-query cmake ctest ninja clang clang++ xvfb-run icewm; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$tool" "$stubs" > "$stubs/$tool"
  chmod +x "$stubs/$tool"
done
export PATH="$stubs:$PATH"

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
# run SCRIPT ARGS...: the script's exit status, standard output and error.
run() {
  status=0
  out=$(timeout 20 bash "$src/scripts/$1" "${@:2}" 2> "$stubs/err") || status=$?
  err=$(cat "$stubs/err")
  if [ -f "$stubs/called" ]; then
    fail "scripts/$* ran $(cut -d' ' -f1 "$stubs/called" | sort -u | tr '\n' ' ')"
    rm -f "$stubs/called"
  fi
}

# Help: exit 0, the usage first.
while read -r script args; do
  # shellcheck disable=SC2086
  run "$script" $args
  [ "$status" -eq 0 ] && [[ $out == "usage: scripts/$script"* ]] ||
    fail "scripts/$script $args: exit $status, output: ${out:0:80}${err:0:80}"
done <<'CASES'
test.sh --help
test.sh -h
bench.sh --help
bench.sh soak -h
fuzz.sh --help
fuzz.sh -h
install-deps.sh --help
install-deps.sh --run -h
frames-x11.sh --help
frames-x11.sh build/default -h
run.sh --help
run.sh -h
CASES

# Arguments refused: exit 2, a usage line on the error output.
while read -r script args; do
  # shellcheck disable=SC2086
  run "$script" $args
  [ "$status" -eq 2 ] && [[ $err == *"usage: scripts/$script"* ]] ||
    fail "scripts/$script $args: exit $status, error output (expected exit 2 and a usage line): ${err:0:120}"
done <<'CASES'
test.sh bogus
bench.sh bogus
bench.sh --cycles 5
bench.sh soak bogus
bench.sh soak --cycles
bench.sh soak --cycles five
bench.sh soak --cycles 5 more
bench.sh soak --cycles=x
bench.sh soak --cycles 100
bench.sh soak --cycles=1000001
bench.sh soak --cycles 99999999999999999999
fuzz.sh
fuzz.sh bogus 10
fuzz.sh serial_reply
fuzz.sh serial_reply ten
fuzz.sh all
fuzz.sh all 10 more
fuzz.sh list more
install-deps.sh --bogus
install-deps.sh --run more
frames-x11.sh --bogus
frames-x11.sh build/default more
CASES

# Counts and time limits bench.sh refuses, each named with what it takes.
# (An empty argument cannot be written in the table above.)
refusedWith() {
  [ "$status" -eq 2 ] && [[ $err == *"$1"* ]] && [[ $err == *"usage: scripts/bench.sh"* ]] ||
    fail "$2: exit $status, error output (expected exit 2 naming '$1'): ${err:0:160}"
}
run bench.sh soak --cycles ""
refusedWith "from 5000 to 1000000" "bench.sh soak --cycles ''"
run bench.sh soak --cycles=
refusedWith "from 5000 to 1000000" "bench.sh soak --cycles="
run bench.sh soak --cycles five
refusedWith "from 5000 to 1000000" "bench.sh soak --cycles five"
for limit in abc 0 00 -5 1e3 10s " 10" 99999999999999999999; do
  Z60_BENCH_TIMEOUT=$limit run bench.sh
  refusedWith "Z60_BENCH_TIMEOUT" "Z60_BENCH_TIMEOUT='$limit' bench.sh"
  Z60_BENCH_TIMEOUT=$limit run bench.sh soak --cycles 5000
  refusedWith "Z60_BENCH_TIMEOUT" "Z60_BENCH_TIMEOUT='$limit' bench.sh soak --cycles 5000"
done
# A limit it takes, or one left empty (not set), goes on to the install,
# which the stubs fail.
for limit in 1 600 0600 ""; do
  status=0
  Z60_BENCH_TIMEOUT=$limit timeout 20 bash "$src/scripts/bench.sh" > /dev/null 2>&1 || status=$?
  [ "$status" -ne 2 ] && [ -f "$stubs/called" ] ||
    fail "Z60_BENCH_TIMEOUT='$limit' bench.sh: exit $status before installing anything"
  rm -f "$stubs/called"
done

# The fuzz targets, listed from the sources.
run fuzz.sh list
expected=$(grep -l -E 'LLVMFuzzerTestOneInput\(.*\) *\{' "$src"/fuzz/*.cpp | xargs -n1 basename | sed 's/\.cpp$//' | sort)
listed=$(echo "$out" | sort)
[ "$status" -eq 0 ] && [ -n "$expected" ] && [ "$listed" = "$expected" ] ||
  fail "fuzz.sh list: exit $status, listed: $(echo $listed); the sources' targets: $(echo $expected)"

[ "$failed" -eq 0 ] && echo "pass"
exit "$failed"
