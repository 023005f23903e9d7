#!/usr/bin/env bash
# The program's include wall: check.sh <app folder> <build dir> [ninja].
#
# Each folder of app/ is a layer that may use only the layers below it (the
# table follows the libraries in app/CMakeLists.txt). The build stops an
# include of a folder a layer may not use when it is written from the include
# roots ("magnetic/magnetic_state.h"), but not one that reaches the header
# another way: a path relative to the including file, a macro, a symlink, a
# header of another name in between. So the wall is checked on what the
# compiler read:
#   - the objects: every object built from the program's sources (and the
#     moc files of its libraries) in the build dir (a Ninja build), and every
#     file the compiler read for it as the build's dependency log records it
#     (ninja -t deps), each followed through its symlinks to where it lies.
#     A file in app/ that lies in a folder the object's folder may not use is
#     refused. An object that is not built, or was built before a file it
#     read last changed, or whose record names a file that does not exist (a
#     "folder/../" after an include root's link, which Ninja folds into a
#     path that is not there), is refused too: what it reads is not known.
#     So is a .cpp file of app/ that no compile command lists (added since
#     the build was configured: configure and build first).
#   - the sources, for the place to mend: each #include line of a header or
#     source file with a ".." part or an absolute path is refused, whatever
#     it lands on (it climbs out of its folder), and a quoted path is
#     resolved as the compiler does (beside the including file first, then
#     through the include roots) and refused when it lands in a folder the
#     including folder may not use.
# Prints each refusal (file:line for a source, the object and the file it
# read for an object); exits 1 when there is one, or nothing to check.
set -uo pipefail

app=${1:?usage: check.sh <app folder> <build dir> [ninja]}
build=${2:?usage: check.sh <app folder> <build dir> [ninja]}
ninja=${3:-ninja}
work=""
trap '[ -z "$work" ] || rm -rf "$work"' EXIT
app=${app%/}
[ -d "$app" ] || { echo "no folder $app"; exit 2; }

# The folders each folder may include from (itself included).
declare -A uses=(
  [platform]="platform"
  [exchange]="exchange platform"
  [widgets]="widgets exchange platform"
  [magnetic]="magnetic widgets exchange platform"
  [contact]="contact widgets exchange platform"
  [eeprom]="eeprom widgets exchange platform"
  [rf]="rf widgets exchange platform"
  [script]="script widgets exchange platform"
  [main/readerctl]="main/readerctl widgets exchange platform"
  [main]="main main/readerctl magnetic contact eeprom rf script widgets exchange platform"
  [.]=". main main/readerctl magnetic contact eeprom rf script widgets exchange platform"
)
# The include roots: the name an include starts with, and its folder.
declare -A roots=(
  [platform]=platform [exchange]=exchange [widgets]=widgets [magnetic]=magnetic
  [contact]=contact [eeprom]=eeprom [rf]=rf [script]=script [readerctl]=main/readerctl [main]=main
)

refused=0
refuse() {
  echo "$1: $2"
  refused=$((refused + 1))
}

# --- The objects: what the compiler read.
objects=0
read_files=0
check_objects() {
  local app_real
  app_real=$(realpath -e "$app")
  if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/compile_commands.json" ]; then
    refuse "$build" "no Ninja build with compile_commands.json: the headers the objects read are not known"
    return
  fi
  work=$(mktemp -d)

  # Each compiled object and its source, from the compile commands: the
  # object's path (relative to the build dir) and the source's real path.
  awk '
    /^  "command": / { if (match($0, / -o [^ ]+ /)) obj = substr($0, RSTART + 4, RLENGTH - 5) }
    /^  "file": /    { f = $0; sub(/^  "file": "/, "", f); sub(/"[,]?$/, "", f); print obj "\t" f; obj = "" }
  ' "$build/compile_commands.json" > "$work/entries"
  cut -f2 "$work/entries" | xargs -r -d '\n' realpath -m -- > "$work/sources"
  # Every source of the program is compiled by an object of the build: one the
  # compile commands do not list (added since the build was configured) is
  # compiled by none, so what it reads is not known.
  local rel
  declare -A listed=()
  while IFS= read -r rel; do listed[$rel]=1; done < "$work/sources"
  while IFS= read -r rel; do
    [ -n "${listed[$(realpath -m -- "$app_real/$rel")]+set}" ] ||
      refuse "$rel" "not in the build's compile commands: what it reads is not known (configure and build first)"
  done < <(cd "$app_real" && find . -name '*.cpp' \( -type f -o -type l \) | sed 's|^\./||' | sort)
  # The program's objects: those of a source in app/, and the others (moc
  # files) of the same target, placed in the folder of that target's sources.
  paste "$work/entries" "$work/sources" | awk -F'\t' -v app="$app_real/" '
    function target(o) { return match(o, /CMakeFiles\/[^\/]+\.dir\//) ? substr(o, 1, RSTART + RLENGTH - 1) : o }
    $1 == "" { next }
    {
      obj[NR] = $1; src[NR] = $2
      if (index($3, app) == 1) {
        rel = substr($3, length(app) + 1)
        folder = (rel ~ /\//) ? rel : "./x"; sub(/\/[^\/]*$/, "", folder)
        own[NR] = folder
        t = target($1)
        if (!(t in place)) place[t] = folder
        else if (place[t] != folder) place[t] = "?"
      }
    }
    END {
      for (i = 1; i <= NR; i++) {
        if (i in own) print obj[i] "\t" own[i] "\t" src[i]
        else if (target(obj[i]) in place) print obj[i] "\t" place[target(obj[i])] "\t" src[i]
      }
    }' > "$work/objects"
  objects=$(wc -l < "$work/objects")
  if [ "$objects" -eq 0 ]; then
    refuse "$build" "no object of $app in the build's compile commands"
    return
  fi
  cut -f1 "$work/objects" > "$work/names"

  # Every file each object read, from the dependency log.
  (cd "$build" && xargs -r -d '\n' "$ninja" -n -t deps < "$work/names") | awk '
    /^[^ ]/ {
      obj = $0; sub(/: .*$/, "", obj)
      if ($0 ~ /: deps not found$/) print obj "\t-"
      else if ($0 !~ /\(VALID\)$/) print obj "\t!"
      next
    }
    /^    / { f = $0; sub(/^    /, "", f); print obj "\t" f }
  ' > "$work/deps"
  cut -f2 "$work/deps" | grep -v -x -e - -e '!' | sort -u > "$work/files"
  # Where each file lies, and when it and each object last changed.
  (cd "$build" && xargs -r -d '\n' realpath -m -- < "$work/files") > "$work/real"
  (cd "$build" && cat "$work/files" "$work/names" | xargs -r -d '\n' stat -L --printf '%n\t%.9Y\n' 2>/dev/null) > "$work/times"
  read_files=$(sort -u "$work/real" | grep -c -F "$app_real/")

  local table=""
  for folder in "${!uses[@]}"; do table+="$folder=${uses[$folder]};"; done
  local out
  out=$(awk -F'\t' -v app="$app_real/" -v table="$table" '
    BEGIN {
      n = split(table, rows, ";")
      for (i = 1; i <= n; i++) {
        if (rows[i] == "") continue
        split(rows[i], kv, "="); known[kv[1]] = 1
        m = split(kv[2], used, " ")
        for (j = 1; j <= m; j++) may[kv[1], used[j]] = 1
      }
    }
    # Whether time a (seconds.nanoseconds) is later than time b.
    function later(a, b,   x, y) {
      split(a, x, "."); split(b, y, ".")
      return x[1] + 0 > y[1] + 0 || (x[1] + 0 == y[1] + 0 && x[2] + 0 > y[2] + 0)
    }
    FILENAME == ARGV[1] { real[$1] = $2; next }
    FILENAME == ARGV[2] { time[$1] = $2; next }
    FILENAME == ARGV[3] { folder[$1] = $2; source[$1] = $3; next }
    {
      o = $1; f = $2; seen[o] = 1
      what = o " (" source[o] ")"
      if (f == "-") { print what ": no record of the files its compiler read: it is not built"; next }
      if (f == "!") { print what ": its record of the files its compiler read is stale: it is not built"; next }
      if (!(f in time)) {
        print what ": its record of the files read names " f ", which does not exist: what it read is not known (a \"..\" after a " \
              "symlink, which the dependency log folds away, or a file removed since the build)"
        next
      }
      if (!(o in late) && (!(o in time) || later(time[f], time[o]))) {
        late[o] = 1
        print what ": built before " f " changed: what it reads now is not known (build it first)"
      }
      r = real[f]
      if (index(r, app) != 1) next
      rel = substr(r, length(app) + 1)
      at = (rel ~ /\//) ? rel : "./x"; sub(/\/[^\/]*$/, "", at)
      spelled = (f == r) ? "" : " (read as " f ")"
      if (!(folder[o] in known))
        print what ": lies in " folder[o] "/, which has no place in the include wall (tests/include_wall/check.sh)"
      else if (!(at in known))
        print what ": reads app/" rel spelled ", in " at "/, which has no place in the include wall"
      else if (!((folder[o], at) in may))
        print what ": reads app/" rel spelled ", in " at "/, which " folder[o] "/ may not use"
    }
    END { for (o in folder) if (!(o in seen)) print o " (" source[o] "): not listed by the dependency log" }
  ' <(paste "$work/files" "$work/real") "$work/times" "$work/objects" "$work/deps" | sort -u)
  if [ -n "$out" ]; then
    echo "$out"
    refused=$((refused + $(echo "$out" | wc -l)))
  fi
}

# --- The sources: the include lines.
checked=0
check_sources() {
  local include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]*)[">]'
  local hit rel rest line text quote path folder shown target
  # file:line:text of every include line, in file order.
  while IFS= read -r hit; do
    rel=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ $include_re ]] || continue
    checked=$((checked + 1))
    quote=${BASH_REMATCH[1]}
    path=${BASH_REMATCH[2]}
    folder=.
    [[ $rel == */* ]] && folder=${rel%/*}
    if [ -z "${uses[$folder]+set}" ]; then
      refuse "$rel:$line" "the folder $folder/ has no place in the include wall (tests/include_wall/check.sh)"
      continue
    fi
    shown="$quote$path\""
    [ "$quote" = '<' ] && shown="<$path>"
    if [[ $path == /* ]]; then
      refuse "$rel:$line" "#include $shown is an absolute path"
      continue
    elif [[ /$path/ == */../* ]]; then
      refuse "$rel:$line" "#include $shown climbs out of its folder"
      continue
    fi
    [ "$quote" = '"' ] || continue
    if [ -f "$app/$folder/$path" ]; then
      target=$folder/$path
      target=${target%/*}
      target=${target#./}
    elif [ -n "${roots[${path%%/*}]+set}" ] && [[ $path == */* ]]; then
      target=${roots[${path%%/*}]}
    else
      continue
    fi
    case " ${uses[$folder]} " in
      *" $target "*) ;;
      *) refuse "$rel:$line" "#include $shown reaches app/$target/, which $folder/ may not use" ;;
    esac
  done < <(cd "$app" && grep -rn -E --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' . |
           sed 's|^\./||' | sort -t: -k1,1 -k2,2n)
}

check_sources
check_objects
echo "$checked include lines and $objects objects (reading $read_files files of $app) checked, $refused refused"
[ "$checked" -gt 0 ] && [ "$objects" -gt 0 ] && [ "$refused" -eq 0 ]
