#!/usr/bin/env bash
# Includes run one way: from a higher layer down to a lower one, never up. Layers, low to high:
#   platform (with platform/bluetooth), MyLib/Sw/Bluetooth, converter, datalog, mainwindow.
# platform/qt is a leaf above platform that nobody else includes; the emulator uses platform and
# platform/bluetooth only and nobody else includes it; apps/, tests/, bench/ and fuzz/ may include
# anything. Prints each include that breaks the order; exits non-zero then.
set -euo pipefail
cd "$(dirname "$0")/.."

# Sets `layer` to the layer of a path inside the repo: a name, "free", or "" outside the layers.
layer_of() {
  case "$1" in
    apps/* | tests/* | bench/* | fuzz/*) layer="free" ;;
    platform/qt/*) layer="qt" ;;
    platform/*) layer="platform" ;;
    MyLib/Sw/Bluetooth/*) layer="link" ;;
    converter/*) layer="converter" ;;
    datalog/*) layer="datalog" ;;
    mainwindow/*) layer="mainwindow" ;;
    emulator/*) layer="emulator" ;;
    *) layer="" ;;
  esac
}

# The one-way order; qt and the emulator stand beside it.
declare -A rank=([platform]=0 [link]=1 [converter]=2 [datalog]=3 [mainwindow]=4)

# May a file of layer $1 include a file of layer $2?
allowed() {
  local from=$1 to=$2
  [ "$from" = "$to" ] && return 0
  case "$from" in
    free) return 0 ;;
    qt | emulator) [ "$to" = platform ] && return 0 ;;
  esac
  [ -n "${rank[$from]:-}" ] && [ -n "${rank[$to]:-}" ] && [ "${rank[$to]}" -le "${rank[$from]}" ]
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">]'
status=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  layer_of "$file"
  from=$layer
  if [ -z "$from" ] || [ "$from" = free ] || ! [[ $text =~ $include_re ]]; then continue; fi
  target=${BASH_REMATCH[1]}
  # A name beside the including file is in that file's own folder; otherwise from the repo root.
  if [ -f "${file%/*}/$target" ]; then
    target=$(realpath -m --relative-to=. "${file%/*}/$target")
  elif [ ! -f "$target" ]; then
    continue # the standard library, Qt or another system header
  fi
  layer_of "$target"
  [ -z "$layer" ] && continue
  if ! allowed "$from" "$layer"; then
    echo "$file:$line: $from includes $target ($layer)" >&2
    status=1
  fi
done < <(git grep --untracked -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' -- '*.cpp' '*.h')

if [ "$status" -ne 0 ]; then
  echo "check-layers: includes must run from a higher layer to a lower one (see the header)" >&2
fi
exit "$status"
