#!/usr/bin/env bash
# check.sh on a small program of its own, built with CMake and Ninja in a
# scratch folder: self_test.sh [cmake] [ninja] [c++ compiler].
# - Objects that are not built, or built before a header they read changed,
#   are refused: what they read is not known.
# - A tree that keeps the wall passes.
# - Each object planted to break it is refused for the header it reads,
#   however the include is spelled (a relative path inside a .hpp or .inc
#   file, a macro, a symlink, a line split in two, a generated source), and
#   the include lines that break it plainly are refused by file and line;
#   the objects that keep the wall are not refused.
# - A source the compile commands do not list (added after the build) is
#   refused (configure and build first), and an object whose record names a
#   file that does not exist (a macro's "script/../" folded past the include
#   root's link) is refused for that file.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
cmake=${1:-cmake}
ninja=${2:-ninja}
cxx=${3:-c++}
tree=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tree"' EXIT
app=$tree/app
build=$tree/build
fail() {
  echo "FAIL: $*"
  exit 1
}
# The scratch build (of the targets given, else all).
build_tree() {
  "$ninja" -C "$build" -j 2 "$@" > "$tree"/ninja.log 2>&1 || { cat "$tree"/ninja.log; fail "the scratch build failed"; }
}
# check.sh on the scratch build: its output in $out, its exit status in $status.
run_check() {
  status=0
  out=$(bash "$here"/check.sh "$app" "$build" "$ninja") || status=$?
  echo "$out"
}
# The sources of the objects refused for a reason matching $1 (those in app/
# relative to it, the generated ones to their build folder).
source_of() {
  sed -E "s#^[^ ]+\.o \(($app/|$build/app/)?([^)]*)\): #\2: #"
}
refused_objects() {
  echo "$out" | grep -E "^[^ ]+\.o \(.*\): $1" | source_of | cut -d: -f1 | sort -u | tr '\n' ' '
}

mkdir -p "$app"/{platform,exchange,widgets,magnetic,script,main/readerctl}
cat > "$tree"/CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(wall_self_test LANGUAGES CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
add_subdirectory(app)
CMAKE
# One object library per folder, every folder reached from app/ itself (so an
# include of any folder compiles, as no include root would let it); a
# folder's generated.in becomes a generated source of its library.
cat > "$app"/CMakeLists.txt <<'CMAKE'
foreach(folder . platform exchange widgets magnetic script main/readerctl main)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  string(REPLACE / _ t "${folder}")
  string(REPLACE . top t "${t}")
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/generated.in)
    configure_file(${folder}/generated.in ${t}_generated.cpp COPYONLY)
    list(APPEND srcs ${CMAKE_CURRENT_BINARY_DIR}/${t}_generated.cpp)
  endif()
  add_library(${t} OBJECT ${srcs})
  target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endforeach()
# The script folder is also reached first through an include root outside
# app/ that holds a link to it, as the program's folders are.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/roots)
file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/script ${CMAKE_BINARY_DIR}/roots/script SYMBOLIC)
target_include_directories(script BEFORE PRIVATE ${CMAKE_BINARY_DIR}/roots)
CMAKE
printf '#pragma once\ninline int clock_ticks() { return 0; }\n' > "$app"/platform/clock.h
printf '#pragma once\n#include "platform/clock.h"\n' > "$app"/exchange/exchange.h
printf '#pragma once\n#include "exchange/exchange.h"\n' > "$app"/widgets/key_filter.h
printf '#pragma once\n#include "widgets/key_filter.h"\n' > "$app"/magnetic/magnetic_state.h
printf '#pragma once\n#include "widgets/key_filter.h"\n' > "$app"/script/script_state.h
printf '#pragma once\n#include "widgets/key_filter.h"\n' > "$app"/main/readerctl/reader_control.h
printf '#pragma once\n#include "readerctl/reader_control.h"\n' > "$app"/main/connection.h

# Objects that keep the wall.
echo '#include "clock.h"' > "$app"/platform/clock.cpp
echo '#include "exchange.h"' > "$app"/exchange/exchange.cpp
echo '#include "key_filter.h"' > "$app"/widgets/key_filter.cpp
echo '#include "magnetic_state.h"' > "$app"/magnetic/magnetic_state.cpp
cat > "$app"/script/kept.cpp <<'CPP'
#include "script_state.h"
#include "script/script_state.h"
#include "widgets/key_filter.h"
#include "exchange/exchange.h"
#include "platform/clock.h"
#include <vector>
CPP
cat > "$app"/main/readerctl/kept.cpp <<'CPP'
#include "reader_control.h"
#include "widgets/key_filter.h"
CPP
cat > "$app"/main/kept.cpp <<'CPP'
#include "connection.h"
#include "main/readerctl/reader_control.h"
#include "magnetic/magnetic_state.h"
#include "script/script_state.h"
CPP
echo '#include "main/connection.h"' > "$app"/main.cpp
kept="exchange/exchange.cpp magnetic/magnetic_state.cpp main.cpp main/kept.cpp main/readerctl/kept.cpp \
platform/clock.cpp script/kept.cpp widgets/key_filter.cpp "

"$cmake" -S "$tree" -B "$build" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null

echo "--- only the platform folder built"
build_tree platform
run_check
[ "$status" -eq 1 ] || fail "exit $status with objects not built"
not_built=$(refused_objects "no record of the files its compiler read")
[ "$not_built" = "${kept/platform\/clock.cpp /}" ] || fail "refused as not built: $not_built"

echo "--- all built"
build_tree
run_check
[ "$status" -eq 0 ] || fail "the tree that keeps the wall was refused"

echo "--- a header changed after the build"
touch "$app"/widgets/key_filter.h
run_check
late=$(refused_objects "built before .* changed")
[ "$status" -eq 1 ] &&
  [ "$late" = "magnetic/magnetic_state.cpp main.cpp main/kept.cpp main/readerctl/kept.cpp script/kept.cpp widgets/key_filter.cpp " ] ||
  fail "exit $status; refused as built before a change: $late"
build_tree

echo "--- objects planted to break the wall"
# A relative include in a .hpp and in an .inc file.
echo '#include "../magnetic/magnetic_state.h"' > "$app"/script/planted.hpp
echo '#include "planted.hpp"' > "$app"/script/hpp.cpp
echo '#include "../magnetic/magnetic_state.h"' > "$app"/script/planted.inc
echo '#include "planted.inc"' > "$app"/script/inc.cpp
# The path in a macro.
printf '#define P "../magnetic/magnetic_state.h"\n#include P\n' > "$app"/script/macro.cpp
# A symlink to the header.
ln -s ../magnetic/magnetic_state.h "$app"/script/linked.h
echo '#include "linked.h"' > "$app"/script/link.cpp
# The include split over two lines.
printf '#include \\\n"../magnetic/magnetic_state.h"\n' > "$app"/script/split.cpp
# A generated source of the script library.
echo '#include "magnetic/magnetic_state.h"' > "$app"/script/generated.in
# Written plainly, climbing out with "..", from the include root, upward.
echo '#include "../magnetic/magnetic_state.h"' > "$app"/script/relative.cpp
echo '#include "main/connection.h"' > "$app"/script/rooted.cpp
echo '#include "../connection.h"' > "$app"/main/readerctl/up.cpp
echo '#include "widgets/key_filter.h"' > "$app"/exchange/up.cpp
# A header in a folder the wall has no place for.
mkdir "$app"/script/sub
printf '#pragma once\ninline int sub_value() { return 1; }\n' > "$app"/script/sub/sub.h
echo '#include "sub/sub.h"' > "$app"/script/sub_user.cpp
# Climbing out to land in its own folder: refused by line, not by object.
echo '#include "./../script/script_state.h"' > "$app"/script/climb.cpp
# Through the include root's link and out of it in a macro: the compiler
# reads roots/script/../magnetic/magnetic_state.h (app/magnetic/...), the
# dependency log folds it to roots/magnetic/magnetic_state.h, which does not
# exist.
printf '#define P "script/../magnetic/magnetic_state.h"\n#include P\n' > "$app"/script/folded.cpp
build_tree
# A source added after the build: no object of the build compiles it.
printf '#define P "../magnetic/magnetic_state.h"\n#include P\n' > "$app"/script/unlisted.cpp
run_check
[ "$status" -eq 1 ] || fail "exit $status with planted objects"
unlisted=$(echo "$out" | grep -E '^[^ ]+: .*configure and build first' | cut -d: -f1 | tr '\n' ' ' || true)
[ "$unlisted" = "script/unlisted.cpp " ] || fail "refused as not in the compile commands: $unlisted"
missing=$(refused_objects "its record of the files read names [^ ]+, which does not exist" || true)
[ "$missing" = "script/folded.cpp " ] || fail "refused for a file read that does not exist: $missing"
reads=$(echo "$out" | grep -E '^[^ ]+\.o \(.*\): reads ' | source_of | sed -E 's/: reads app\/([^ ,]+).*/ > \1/' | sort | tr '\n' ';')
expected="exchange/up.cpp > widgets/key_filter.h;\
main/readerctl/up.cpp > main/connection.h;\
script/hpp.cpp > magnetic/magnetic_state.h;\
script/inc.cpp > magnetic/magnetic_state.h;\
script/link.cpp > magnetic/magnetic_state.h;\
script/macro.cpp > magnetic/magnetic_state.h;\
script/relative.cpp > magnetic/magnetic_state.h;\
script/rooted.cpp > main/connection.h;\
script/rooted.cpp > main/readerctl/reader_control.h;\
script/split.cpp > magnetic/magnetic_state.h;\
script/sub_user.cpp > script/sub/sub.h;\
script_generated.cpp > magnetic/magnetic_state.h;"
[ "$reads" = "$expected" ] || fail "objects refused for what they read:
  $reads
expected:
  $expected"
lines=$(echo "$out" | grep -E '^[^ ]+:[0-9]+: ' | cut -d: -f1-2 | sort | tr '\n' ' ')
[ "$lines" = "exchange/up.cpp:1 main/readerctl/up.cpp:1 script/climb.cpp:1 script/relative.cpp:1 \
script/rooted.cpp:1 script/sub_user.cpp:1 " ] || fail "include lines refused: $lines"
echo "pass"
