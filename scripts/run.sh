#!/usr/bin/env bash
# Installs what is missing, builds the program, the library it loads and the
# reader simulator (the tests and benchmarks are built by scripts/test.sh and
# scripts/bench.sh), starts the simulator and runs the program with the
# simulator reachable as COM1 and as the USB reader.
set -euo pipefail
case "${1:-}" in
  -h | --help)
    cat <<'EOF'
usage: scripts/run.sh [program arguments...]
Installs what is missing, builds the program, its library and the reader
simulator, starts the simulator and runs the program with it as COM1 and as
the USB reader. The arguments go to the program. From a terminal, the
simulator's commands are typed into it (insert mag|ic|rf, remove,
fault NAME, trackerror T CC, help).
EOF
    exit 0 ;;
esac
cd "$(dirname "$0")/.."
scripts/install-deps.sh --run
cmake --preset default >/dev/null
cmake --build --preset default --target TESTZ60QB11_EN ORV_Z60N z60sim

bin=build/default/bin
work=$(mktemp -d)
sim_pid=""
cleanup() {
  { exec 3>&-; } 2>/dev/null || true
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The simulator reads control lines on its standard input. From a terminal
# the operator types them (insert mag, remove, fault nak, help, ...);
# otherwise a pipe that stays open keeps it running.
if [ -t 0 ]; then
  "$bin/z60sim" <&0 >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
else
  mkfifo "$work/control"
  "$bin/z60sim" <"$work/control" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  exec 3>"$work/control"
fi

serial="" hid=""
for _ in $(seq 100); do
  serial=$(sed -n 's/^serial: //p' "$work/sim.out" | head -n1)
  hid=$(sed -n 's/^hid: //p' "$work/sim.out" | head -n1)
  [ -n "$serial" ] && [ -n "$hid" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.err" >&2; echo "z60sim did not start" >&2; exit 1; }
  sleep 0.1
done
if [ -z "$serial" ] || [ -z "$hid" ]; then
  echo "z60sim did not report its serial port and HID socket" >&2
  exit 1
fi
echo "simulator: COM1 -> $serial, USB -> $hid"
if [ -t 0 ]; then
  echo "Type simulator commands here: insert mag|ic|rf, remove, fault NAME, trackerror T CC, help."
  tail -n +1 -f --pid="$sim_pid" "$work/sim.out" &
fi
export ORV_Z60_COM1="$serial"
export ORV_Z60_HID_SOCKET="$hid"
"$bin/TESTZ60QB11_EN" "$@"
