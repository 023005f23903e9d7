#!/usr/bin/env bash
# check.sh on a small tree of its own: the includes planted here that break
# the wall are refused, each by file and line, and the ones that keep it are
# not.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
app=$tree/app
mkdir -p "$app"/{platform,exchange,widgets,magnetic,script,main/readerctl}
touch "$app"/platform/clock.h "$app"/exchange/exchange.h "$app"/widgets/key_filter.h \
      "$app"/magnetic/magnetic_state.h "$app"/script/script_state.h "$app"/main/connection.h \
      "$app"/main/readerctl/reader_control.h

# Includes that keep the wall.
cat > "$app"/script/kept.cpp <<'CPP'
#include "script_state.h"
#include "script/script_state.h"
#include "widgets/key_filter.h"
#include "exchange/exchange.h"
#include "platform/clock.h"
#include "orv_z60n.h"
#include <QWidget>
CPP
cat > "$app"/main/kept.cpp <<'CPP'
#include "connection.h"
#include "readerctl/reader_control.h"
#include "magnetic/magnetic_state.h"
#include "script/script_state.h"
CPP
cat > "$app"/main/readerctl/kept.cpp <<'CPP'
#include "reader_control.h"
#include "widgets/key_filter.h"
CPP
# Includes that break it.
cat > "$app"/script/broken.cpp <<'CPP'
#include "script_state.h"
#include "../magnetic/magnetic_state.h"
#include "magnetic/magnetic_state.h"
#include "main/connection.h"
#include "./../script/script_state.h"
#  include <../magnetic/magnetic_state.h>
#include "/usr/include/stdio.h"
CPP
cat > "$app"/main/readerctl/broken.h <<'CPP'
#include "../connection.h"
#include "main/connection.h"
CPP
cat > "$app"/exchange/broken.cpp <<'CPP'
#include "widgets/key_filter.h"
CPP

status=0
out=$(bash "$here"/check.sh "$app") || status=$?
echo "$out"
refused=$(echo "$out" | grep -v ' includes checked in ' | cut -d: -f1-2 | sort | tr '\n' ' ')
expected="exchange/broken.cpp:1 main/readerctl/broken.h:1 main/readerctl/broken.h:2 script/broken.cpp:2 \
script/broken.cpp:3 script/broken.cpp:4 script/broken.cpp:5 script/broken.cpp:6 script/broken.cpp:7 "
if [ "$status" -ne 1 ] || [ "$refused" != "$expected" ]; then
  echo "FAIL: exit $status, refused: $refused"
  echo "      expected exit 1, refused: $expected"
  exit 1
fi

# The tree without the broken files passes.
rm "$app"/script/broken.cpp "$app"/main/readerctl/broken.h "$app"/exchange/broken.cpp
if ! bash "$here"/check.sh "$app"; then
  echo "FAIL: the tree with only kept includes was refused"
  exit 1
fi
echo "pass"
