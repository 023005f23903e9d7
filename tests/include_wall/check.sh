#!/usr/bin/env bash
# The program's include wall, checked on its sources: check.sh <app folder>.
#
# Each folder of app/ is a layer that may use only the layers below it (the
# table follows the libraries in app/CMakeLists.txt). The build stops an
# include of a folder a layer may not use when it is written from the include
# roots ("magnetic/magnetic_state.h"), but not one written relative to the
# including file. So every #include of a header and source file is looked at
# here:
#   - a path with a ".." part, or an absolute one, is refused: it climbs out
#     of its folder, whatever it lands on;
#   - a quoted path is resolved as the compiler does, beside the including
#     file first, then through the include roots (its first part names the
#     folder); one that lands in a folder the including folder may not use is
#     refused. A path that is neither (Qt, the driver's header) is not ours.
# Prints each refused include as file:line; exits 1 when there is one (or
# nothing to check).
set -uo pipefail

app=${1:?usage: check.sh <app folder>}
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
  [.]="main main/readerctl magnetic contact eeprom rf script widgets exchange platform"
)
# The include roots: the name an include starts with, and its folder.
declare -A roots=(
  [platform]=platform [exchange]=exchange [widgets]=widgets [magnetic]=magnetic
  [contact]=contact [eeprom]=eeprom [rf]=rf [script]=script [readerctl]=main/readerctl [main]=main
)

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]*)[">]'
checked=0
refused=0
refuse() {
  echo "$1: $2"
  refused=$((refused + 1))
}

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

echo "$checked includes checked in $app, $refused refused"
[ "$checked" -gt 0 ] && [ "$refused" -eq 0 ]
