#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the embedded
# default reader (the simulator).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/bin/z60demo "$@"
