#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# GEGL's own command-line tool with vex:blenvex, as a user runs it:
# `gegl in.png -o out.png -- vex:blenvex`, with the module of this build in
# the user's GEGL folder ($XDG_DATA_HOME/gegl-0.4/plug-ins, by default
# ~/.local/share/gegl-0.4/plug-ins). The results are compared with the plain
# reference rule on 8-bit PNGs in every layout (gegl writes them as 16-bit
# PNGs) and on 16-bit ones, kept in 16 bits, at sizes across GEGL's tiles and
# down to single rows and columns; and with edges=wrap, as the README gives
# it, each result that of a tile (the middle of nine copies smoothed by the
# plain rule), unlike the result without it.
#
#   gegl_tool_test.sh MODULE.so PNG_TOOL GEGL_PNG_CHECK
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"
tl_args "MODULE.so PNG_TOOL GEGL_PNG_CHECK" "$@"
module="${TL_ARGS[0]}" png_tool="${TL_ARGS[1]}" check="${TL_ARGS[2]}"

tl_init gegl-tool-test || exit 1
tl_isolate "$TL_WORK"
W="$TL_WORK"
cd "$W" || exit 1
user_dir="$HOME/.local/share/gegl-0.4/plug-ins"

# Nothing outside the user's folder provides the operation: without the
# module there, gegl does not know it.
if gegl --exists vex:blenvex >/dev/null 2>&1; then
  tl_fail "unknown without the module" "gegl knows vex:blenvex before it is installed"
else
  tl_pass "unknown without the module"
fi

mkdir -p "$user_dir" && install -m 644 "$module" "$user_dir/"
tl_check "known from ~/.local/share/gegl-0.4/plug-ins" gegl --exists vex:blenvex

# smooth NAME IN.png: the README's command, then the comparison.
smooth() {
  local name="$1" in="$2" out="$W/out-$1.png"
  if ! gegl "$in" -o "$out" -- vex:blenvex >"$W/gegl-$name.log" 2>&1; then
    tl_fail "$name" "gegl failed: $(tail -n 3 "$W/gegl-$name.log")"
    return
  fi
  if "$check" compare "$in" "$out" 2>"$W/check-$name.log"; then
    tl_pass "$name"
  else
    tl_fail "$name" "$(tail -n 3 "$W/check-$name.log")"
  fi
}

layouts=("1 grey" "2 grey+alpha" "3 rgb" "4 rgba")
for entry in "${layouts[@]}"; do
  read -r n name <<<"$entry"
  # 8-bit: the art pattern (transparent pixels with varying colour bytes,
  # half-transparent ones, one-pixel lines), across several 128x64 tiles.
  "$png_tool" make art 301 157 "$n" "$W/art8-$name.png"
  smooth "8-bit $name 301x157" "$W/art8-$name.png"
  # 16-bit, samples that no 8-bit value widens to.
  "$check" make 203 131 "$n" "$W/art16-$name.png"
  smooth "16-bit $name 203x131" "$W/art16-$name.png"
done
for size in "1 40" "40 1" "3 2"; do
  read -r w h <<<"$size"
  "$check" make "$w" "$h" 4 "$W/thin-${w}x$h.png"
  # The rule may leave so small a picture alone; compare only that gegl
  # keeps its samples then.
  out="$W/out-thin-${w}x$h.png"
  if gegl "$W/thin-${w}x$h.png" -o "$out" -- vex:blenvex >/dev/null 2>&1 &&
    { "$check" compare "$W/thin-${w}x$h.png" "$out" 2>"$W/thin.log" ||
      grep -q ' 0 samples changed by the rule, 0 mismatches' "$W/thin.log"; }; then
    tl_pass "16-bit rgba ${w}x$h"
  else
    tl_fail "16-bit rgba ${w}x$h" "$(tail -n 2 "$W/thin.log" 2>/dev/null)"
  fi
done

# tile NAME IN.png: smoothed with edges=wrap, the result is the tile's and
# differs from the one without (out-NAME.png, made by smooth above).
tile() {
  local name="$1" in="$2" out="$W/tile-$1.png"
  if ! gegl "$in" -o "$out" -- vex:blenvex edges=wrap >"$W/gegl-tile-$name.log" 2>&1; then
    tl_fail "$name as a tile" "gegl failed: $(tail -n 3 "$W/gegl-tile-$name.log")"
  elif ! "$check" compare "$in" "$out" --tile 2>"$W/check-tile-$name.log"; then
    tl_fail "$name as a tile" "$(tail -n 3 "$W/check-tile-$name.log")"
  elif cmp -s "$out" "$W/out-$name.png"; then
    tl_fail "$name as a tile" "edges=wrap gave the same file as without it"
  else
    tl_pass "$name as a tile"
  fi
}
tile "8-bit rgba 301x157" "$W/art8-rgba.png"
tile "8-bit grey 301x157" "$W/art8-grey.png"
tile "16-bit grey+alpha 203x131" "$W/art16-grey+alpha.png"
tile "16-bit rgb 203x131" "$W/art16-rgb.png"
"$check" make 7 5 3 "$W/small.png"
smooth "16-bit rgb 7x5" "$W/small.png"
tile "16-bit rgb 7x5" "$W/small.png"

# XDG_DATA_HOME moves the user's folder; GEGL follows it.
rm -f "$user_dir/$(basename "$module")"
mkdir -p "$W/data/gegl-0.4/plug-ins" && install -m 644 "$module" "$W/data/gegl-0.4/plug-ins/"
XDG_DATA_HOME="$W/data" tl_check "known from \$XDG_DATA_HOME/gegl-0.4/plug-ins" \
  gegl --exists vex:blenvex
export XDG_DATA_HOME="$W/data"
smooth "8-bit rgba from \$XDG_DATA_HOME" "$W/art8-rgba.png"

tl_finish
