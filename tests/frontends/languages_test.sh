#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What scripts read from the batch front-ends is the same in every language:
# metrivex-area's lines (and, from the direct engine, its CSV and region
# rows) on the bundled map sheet, and
# blenvex-files' smoothed PNG of the bundled pixel art, each run in the C
# locale and again in German (decimal commas) and in Japanese, with GIMP
# and the plug-ins of this build (whose catalogues sit beside them) or with
# the direct engine, and compared: the text byte for byte, the image by its
# pixels, size and layout (GIMP's PNG carries the time it was written in
# its metadata). How the English results
# are right is the other front-end tests' concern; this one holds every
# language to them.
#   languages_test.sh PLUGIN_DIR
# (VEX_ENGINE=gimp or direct, VEX_ENGINE_PROGRAM for the direct one, as the
# front-ends read them)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 PLUGIN_DIR" >&2; exit 2; }
GIMP_BATCH_PLUGINS="$(readlink -f "$1")"
export GIMP_BATCH_PLUGINS
export VEX_ENGINE="${VEX_ENGINE:-gimp}"
unset DISPLAY GIMP_CONSOLE
bin="$here/../../bin"
samples="$here/../../samples"
t_init
W="$T_WORK"

sheet_value() { sed -n "s/^$1[[:space:]]*=[[:space:]]*//p" "$samples/map-sheet.txt" | head -n 1; }
dpi="$(sheet_value dpi)" scale="$(sheet_value scale)" colour="$(sheet_value colour)"

# run_all TAG: every run's stdout (and the smoothed file) into $W/TAG.*,
# with the environment the caller set.
run_all() {
  local tag="$1"
  "$bin/metrivex-area" --dpi "$dpi" --scale "$scale" --colour "$colour" \
    "$samples/map-sheet.png" >"$W/$tag.lines" 2>"$W/$tag.lines.err"
  if [ "$VEX_ENGINE" = direct ]; then
    "$bin/metrivex-area" --csv --dpi "$dpi" --scale "$scale" --colour "$colour" \
      "$samples/map-sheet.png" >"$W/$tag.csv" 2>"$W/$tag.csv.err"
    "$bin/metrivex-area" --regions --dpi "$dpi" --scale "$scale" --colour "$colour" \
      "$samples/map-sheet.png" >"$W/$tag.regions" 2>"$W/$tag.regions.err"
  fi
  mkdir -p "$W/$tag.out"
  "$bin/blenvex-files" -o "$W/$tag.out" "$samples/sailboat.png" >"$W/$tag.blenvex" 2>"$W/$tag.blenvex.err"
}

texts=(lines)
[ "$VEX_ENGINE" = direct ] && texts+=(csv regions)
# same_image A B: the same pixels, size and layout. (ImageMagick 7 prints
# the count of differing pixels as "0 (0)", 6 as "0".)
same_image() {
  [ "$(identify -format '%wx%h %[channels] %z' "$1" 2>&1)" = "$(identify -format '%wx%h %[channels] %z' "$2" 2>&1)" ] &&
    [ "$(compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print $1 }')" = 0 ]
}

LC_ALL=C LANGUAGE= run_all c
for f in "${texts[@]}"; do
  tl_check "$f-in-C-has-output" test -s "$W/c.$f"
done
tl_check "blenvex-in-C-wrote-a-file" test -s "$W/c.out/sailboat.png"

languages=(de:de_DE.UTF-8 ja:ja_JP.UTF-8)
for entry in "${languages[@]}"; do
  lang="${entry%%:*}" locale="${entry#*:}"
  if ! locale -a 2>/dev/null | grep -qix "${locale/UTF-8/utf8}"; then
    tl_fail "$lang-locale" "the locale $locale is not generated (scripts/install-deps does it)"
    continue
  fi
  LC_ALL="$locale" LANG="$locale" LANGUAGE="$lang" run_all "$lang"
  for f in "${texts[@]}"; do
    if cmp -s "$W/c.$f" "$W/$lang.$f"; then
      tl_pass "$f-same-in-$lang"
    else
      tl_fail "$f-same-in-$lang" "$(diff "$W/c.$f" "$W/$lang.$f" | head -n 6; head -n 3 "$W/$lang.$f.err")"
    fi
  done
  if same_image "$W/c.out/sailboat.png" "$W/$lang.out/sailboat.png"; then
    tl_pass "blenvex-file-same-in-$lang"
  else
    tl_fail "blenvex-file-same-in-$lang" "the smoothed PNG differs; $(head -n 3 "$W/$lang.blenvex.err")"
  fi
done
t_finish
