#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bin/metrivex-area's --tolerance, --min-region and --unit on the direct
# engine. The fixtures are pictures drawn by map_fixture with noise added
# by tolerance_check (the same bytes on every machine), saved as PNG (RGB,
# RGBA, grey, 16-bit) and JPEG; each colour's pixels and regions are held
# to tolerance_check's plain reference (each pixel's CIEDE2000 difference
# to every colour, a flood fill), and the areas are worked out here from
# those counts. Also: the defaults change nothing, the refusals, and the
# GIMP route refusing the three.
#
#   metrivex_tolerance_test.sh PNG_TOOL MAP_FIXTURE TOLERANCE_CHECK
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"
tl_args "PNG_TOOL MAP_FIXTURE TOLERANCE_CHECK" "$@"
png_tool="${TL_ARGS[0]}" map_fixture="${TL_ARGS[1]}" check="${TL_ARGS[2]}"
fe="$here/../../bin/metrivex-area"
samples="$here/../../samples"
unset DISPLAY GIMP_CONSOLE
export VEX_ENGINE=direct

t_init
W="$T_WORK"
in="$W/in"
mkdir -p "$in"

# Four painted colours and black lines on white, with specks of one to
# four pixels, a diagonal chain and blocks that meet at a corner.
picture() {
  cat <<'EOF'
..........................................................
..rrrrrrrrrr.......bbbbbbbbbb........gggggggggg...........
..rrrrrrrrrr.......bbbbbbbbbb........gggggggggg.....r.....
..rrrrrrrrrr.......bbbbbbbbbb........gggggggggg...........
..rrrrrrrrrr.......bbbbbbbbbbkkkkkkkkgggggggggg....rr.....
..rrrrrrrrrr.......bbbbbbbbbb........gggggggggg....rr.....
..rrrrrrrrrr..r....bbbbbbbbbb........gggggggggg...........
..rrrrrrrrrr.......bbbbbbbbbb..b.....gggggggggg...b.b.....
...........rrrr...............b.b.........................
...........rrrr..............b...b.......kkkkkkkkkkkkkk...
...........rrrr.....r.r.....b.....b.......................
..kkkkkkkkkkkkkkkkkkkkkkkkkk.......................ggg....
.......g...........rrrrrrrrrrrr..............rr....ggg....
......ggg..........rrrrrrrrrrrr..............rr...........
.......g...........rrrrrrrrrrrr....bbbbb...........r......
...................rrrrrrrrrrrr....bbbbb..................
..........................................................
EOF
}

make_fixtures() {
  picture | "$map_fixture" picture "$in/clean.png" 254 254 &&
    "$check" noise "$in/clean.png" "$in/noisy.png" 9 1 &&
    "$check" noise "$in/clean.png" "$in/rough.png" 30 2 &&
    "$png_tool" alpha "$in/noisy.png" "$in/noisy-rgba.png" &&
    "$png_tool" deep "$in/noisy.png" "$in/noisy16.png" &&
    picture | "$map_fixture" picture "$in/sheet.jpg" 254 254 &&
    "$png_tool" rects 40 30 '#f0' '#80@2,2,10x10' '#7a@20,5,8x8' '#84@30,20,1x1' "$in/grey.png" &&
    "$check" noise "$in/grey.png" "$in/grey-noisy.png" 6 3
}
if ! make_fixtures >"$W/fixtures.log" 2>&1; then
  echo "cannot make the fixtures: $(tail -n 5 "$W/fixtures.log")" >&2
  exit 1
fi

colours=(ff0000 0000ff 00ff00 000000)
colour_args=()
for c in "${colours[@]}"; do colour_args+=(--colour "$c"); done

# The reference's "pixels" lines as "colour,pixels" and its regions as
# "colour,region,pixels,left,top,width,height", for FILE T N COLOUR...
reference() {
  "$check" measure "$@" >"$W/ref" || return 1
  awk '$1 == "pixels" { print $2 "," $3 }' "$W/ref" >"$W/ref.pixels"
  awk '$1 == "region" { print $2 "," $3 "," $4 "," $5 "," $6 "," $7 "," $8 }' "$W/ref" >"$W/ref.regions"
}

# The same columns from the command's --csv and --regions output.
csv_pixels() { awk -F, 'NR > 1 { print $2 "," $5 }' "$T_OUT"; }
csv_regions() { awk -F, 'NR > 1 { print $2 "," $3 "," $4 "," $7 "," $8 "," $9 "," $10 }' "$T_OUT"; }

# Each fixture at several tolerances and smallest sizes: the pixels of each
# colour (--csv) and each region (--regions) are the reference's. At a
# tolerance that counts nothing the test would prove little, so the counts
# are also checked to grow from the exact count.
case_against_reference() {
  local f t n got
  for f in noisy.png noisy-rgba.png noisy16.png rough.png sheet.jpg clean.png; do
    for t in 0 2.5 8 15 40; do
      for n in 1 3 12; do
        reference "$in/$f" "$t" "$n" "${colours[@]}" || { t_bad "no reference for $f"; return; }
        fe_run "$fe" -q --dpi 254 --scale 10000 "${colour_args[@]}" --tolerance "$t" --min-region "$n" --csv "$in/$f"
        expect_status 0
        got="$(csv_pixels)"
        [ "$got" = "$(cat "$W/ref.pixels")" ] ||
          t_bad "$f T $t N $n: pixels $(tr '\n' ' ' <<<"$got"), the reference $(tr '\n' ' ' <"$W/ref.pixels")"
        fe_run "$fe" -q --dpi 254 --scale 10000 "${colour_args[@]}" --tolerance "$t" --min-region "$n" --regions "$in/$f"
        expect_status 0
        got="$(csv_regions)"
        [ "$got" = "$(cat "$W/ref.regions")" ] ||
          t_bad "$f T $t N $n: $(wc -l <<<"$got") region rows unlike the reference's $(wc -l <"$W/ref.regions") (first difference: $(diff <(echo "$got") "$W/ref.regions" | sed -n 2p))"
      done
    done
  done
  # The noisy sheet: a small part of its red is exact (where the noise was
  # clipped at 0 and 255 in all three channels), more than half of the
  # painted red lies within 8, and all but a few within 15.
  local painted exact within8 within15
  painted="$(picture | tr -cd r | wc -c)"
  reference "$in/noisy.png" 0 1 ff0000
  exact="$(cut -d, -f2 "$W/ref.pixels")"
  reference "$in/noisy.png" 8 1 ff0000
  within8="$(cut -d, -f2 "$W/ref.pixels")"
  reference "$in/noisy.png" 15 1 ff0000
  within15="$(cut -d, -f2 "$W/ref.pixels")"
  [ $((4 * exact)) -lt "$painted" ] && [ $((2 * within8)) -gt "$painted" ] && [ $((100 * within15)) -gt $((95 * painted)) ] ||
    t_bad "the noisy fixture's red: $painted painted, $exact exact, $within8 within 8, $within15 within 15"
}

# Nearest colour: two colours 6 apart in red, a pixel between goes to the
# nearer, both given within a tolerance that reaches both; a colour given
# twice is counted for both mentions, with the same figures.
case_nearest_and_repeats() {
  local got want
  "$png_tool" rects 20 10 '#ffffff' '#c80000@0,0,5x10' '#cd0000@5,0,5x10' '#d30000@10,0,5x10' "$in/reds.png"
  reference "$in/reds.png" 10 1 c80000 d30000 c80000
  fe_run "$fe" -q --dpi 254 --scale 10000 --colour c80000 --colour d30000 --colour c80000 --tolerance 10 --csv "$in/reds.png"
  expect_status 0
  got="$(csv_pixels)" want="$(cat "$W/ref.pixels")"
  [ "$got" = "$want" ] || t_bad "pixels $(tr '\n' ' ' <<<"$got"), the reference $(tr '\n' ' ' <<<"$want")"
  # The #cd0000 column is nearer #c80000 (5 steps) than #d30000 (6): 100
  # pixels each for the first and the repeat, 50 for the other.
  [ "$got" = "$(printf '#c80000,100\n#d30000,50\n#c80000,100')" ] ||
    t_bad "the middle column went to the farther colour: $(tr '\n' ' ' <<<"$got")"
}

# A grey image: a non-grey colour near a grey takes the grey's pixels with
# a tolerance, none without.
case_grey() {
  reference "$in/grey-noisy.png" 6 1 808080 7f7f85
  fe_run "$fe" -q --dpi 254 --scale 10000 --colour 808080 --colour 7f7f85 --tolerance 6 --csv "$in/grey-noisy.png"
  expect_status 0
  [ "$(csv_pixels)" = "$(cat "$W/ref.pixels")" ] || t_bad "grey: $(csv_pixels | tr '\n' ' '), the reference $(tr '\n' ' ' <"$W/ref.pixels")"
  fe_run "$fe" -q --dpi 254 --scale 10000 --colour 7f7f85 --csv "$in/grey.png"
  [ "$(csv_pixels)" = "#7f7f85,0" ] || t_bad "exact: a non-grey colour counted on a grey image: $(csv_pixels)"
}

# The area of COUNT pixels at DPI and 1:SCALE in UNIT, as the lines give
# it: by the scale, truncated (UNIT empty), else with four decimals.
area_of() {
  awk -v c="$1" -v dpi="$2" -v s="$3" -v u="$4" 'BEGIN {
    per_cm = dpi / 2.54
    paper_cm2 = c / (per_cm * per_cm)
    if (u == "") {
      if (s <= 10) f = 100 * s * s
      else if (s <= 100000) f = (s / 100) * (s / 100)
      else f = (s / 100000) * (s / 100000)
      printf "%d", int(paper_cm2 * f)
      exit
    }
    m2 = paper_cm2 * (s / 100) * (s / 100)
    if (u == "mm2") v = m2 * 1000000
    else if (u == "m2") v = m2
    else if (u == "ha") v = m2 / 10000
    else if (u == "km2") v = m2 / 1000000
    else v = m2 / 4046.8564224
    printf "%.4f", v
  }'
}

# Every unit, in the text lines (one colour and several), --csv and
# --regions; at a scale whose own unit is mm^2, m^2 and km^2.
case_units() {
  local u label scale red blue want
  reference "$in/noisy.png" 8 3 ff0000 0000ff
  red="$(sed -n 1p "$W/ref.pixels" | cut -d, -f2)" blue="$(sed -n 2p "$W/ref.pixels" | cut -d, -f2)"
  for scale in 10 50000 250000; do
    for u in mm2 m2 ha km2 acre; do
      case "$u" in mm2) label="mm^2" ;; m2) label="m^2" ;; km2) label="km^2" ;; *) label="$u" ;; esac
      fe_run "$fe" -q --dpi 150 --scale "$scale" --colour ff0000 --tolerance 8 --min-region 3 --unit "$u" "$in/noisy.png"
      expect_status 0
      expect_out_is "$in/noisy.png: $(area_of "$red" 150 "$scale" "$u") $label"
      fe_run "$fe" -q --dpi 150 --scale "$scale" --colour ff0000 --colour 0000ff --tolerance 8 --min-region 3 --unit="$u" "$in/noisy.png"
      expect_out_is "$in/noisy.png #ff0000: $(area_of "$red" 150 "$scale" "$u") $label
$in/noisy.png #0000ff: $(area_of "$blue" 150 "$scale" "$u") $label"
      fe_run "$fe" -q --dpi 150 --scale "$scale" --colour ff0000 --tolerance 8 --min-region 3 --unit "$u" --csv "$in/noisy.png"
      expect_out_is "file,colour,dpi,scale,pixels,area,unit
$in/noisy.png,#ff0000,150,$scale,$red,$(area_of "$red" 150 "$scale" "$u"),$label"
      fe_run "$fe" -q --dpi 150 --scale "$scale" --colour ff0000 --tolerance 8 --min-region 3 --unit "$u" --regions "$in/noisy.png"
      want="$(tail -n +2 "$T_OUT" | wc -l)"
      while IFS=, read -r _ _ _ px area unit _; do
        [ "$area" = "$(area_of "$px" 150 "$scale" "$u")" ] && [ "$unit" = "$label" ] ||
          { t_bad "scale $scale $u: region of $px pixels given as $area $unit"; break; }
      done < <(tail -n +2 "$T_OUT")
      [ "$want" -gt 0 ] || t_bad "scale $scale $u: no regions"
    done
  done
  # Without --unit the unit follows the scale, as it always has.
  fe_run "$fe" -q --dpi 150 --scale 50000 --colour ff0000 --tolerance 8 --min-region 3 "$in/noisy.png"
  expect_out_is "$in/noisy.png: $(area_of "$red" 150 50000 "") m^2"
  fe_run "$fe" -q --dpi 150 --scale 250000 --colour ff0000 --tolerance 8 --min-region 3 "$in/noisy.png"
  expect_out_is "$in/noisy.png: $(area_of "$red" 150 250000 "") km^2"
}

# Tolerance 0 and smallest region 1, said or not, change nothing, on the
# map sample and a noisy sheet, in every output.
case_defaults_change_nothing() {
  local f table plain
  for f in "$samples/map-sheet.png" "$in/noisy.png" "$in/noisy16.png"; do
    for table in "" --csv --regions; do
      fe_run "$fe" -q --scale 50000 --dpi 150 --colour ff0000 --colour 0000ff $table "$f"
      plain="$(cat "$T_OUT")"
      for extra in "--tolerance 0" "--tolerance 0.0 --min-region 1" "--min-region=1 --tolerance=0"; do
        # shellcheck disable=SC2086 # the options as words
        fe_run "$fe" -q --scale 50000 --dpi 150 --colour ff0000 --colour 0000ff $table $extra "$f"
        [ "$(cat "$T_OUT")" = "$plain" ] || t_bad "$f $table with $extra differs from without"
      done
    done
  done
  # The map sample's stated figures, exactly: 27045 red pixels.
  fe_run "$fe" -q --scale 50000 --colour ff0000 --tolerance 0 --min-region 1 --csv "$samples/map-sheet.png"
  [ "$(csv_pixels)" = "#ff0000,27045" ] || t_bad "map sample: $(csv_pixels)"
}

# A bad value: exit 2, a message that says what is wanted, nothing measured.
case_refusals() {
  local -a cases=(
    "--tolerance -1|--tolerance needs a number, 0 or more"
    "--tolerance abc|--tolerance needs a number, 0 or more"
    "--tolerance 1e3|--tolerance needs a number, 0 or more"
    "--tolerance nan|--tolerance needs a number, 0 or more"
    "--tolerance=|--tolerance needs a number, 0 or more"
    "--tolerance 1.2.3|--tolerance needs a number, 0 or more"
    "--min-region 0|--min-region needs a whole number of pixels, 1 or more"
    "--min-region -4|--min-region needs a whole number of pixels, 1 or more"
    "--min-region 2.5|--min-region needs a whole number of pixels, 1 or more"
    "--min-region 99999999999|--min-region needs a whole number of pixels, 1 or more"
    "--unit hectare|--unit needs one of mm2, m2, ha, km2 or acre"
    "--unit M2|--unit needs one of mm2, m2, ha, km2 or acre"
    "--unit=|--unit needs one of mm2, m2, ha, km2 or acre"
    "--unit m^2|--unit needs one of mm2, m2, ha, km2 or acre"
  )
  local c opts want
  for c in "${cases[@]}"; do
    opts="${c%%|*}" want="${c#*|}"
    # shellcheck disable=SC2086 # the options as words
    fe_run "$fe" --dpi 150 --scale 50000 --colour ff0000 $opts "$in/noisy.png"
    expect_status 2
    expect_err_has "$want"
    [ ! -s "$T_OUT" ] || t_bad "$opts: printed $(head -c 200 "$T_OUT")"
  done
  for opt in --tolerance --min-region --unit; do
    fe_run "$fe" --dpi 150 --scale 50000 --colour ff0000 "$in/noisy.png" "$opt"
    expect_status 2
    expect_err_has "option '$opt' needs a value"
  done
  # The GIMP route has none of the three: refused before GIMP is looked for.
  for opts in "--tolerance 5" "--min-region 4" "--unit ha"; do
    # shellcheck disable=SC2086 # the options as words
    GIMP_CONSOLE=/nonexistent fe_run "$fe" --engine gimp --dpi 150 --scale 50000 --colour ff0000 $opts "$in/noisy.png"
    expect_status 2
    expect_err_has "--tolerance, --min-region and --unit are the direct engine's: leave out --engine gimp"
  done
  expect_clean
}

# A file only GIMP reads fails with the three, and says why; the other
# files are still measured.
case_gimp_only_file() {
  local opts
  head -c 3000 /dev/zero | tr '\0' x >"$in/old.bmp"  # no loader of libvips takes these bytes (random ones sometimes look like a PPM)
  for opts in "--tolerance 5" "--min-region 4" "--unit ha"; do
    # shellcheck disable=SC2086 # the options as words
    fe_run "$fe" -q --dpi 254 --scale 10000 --colour ff0000 $opts "$in/old.bmp" "$in/noisy.png"
    expect_status 1
    expect_err_has "old.bmp: a .bmp file, which libvips cannot read; only GIMP reads it, which has no --tolerance, --min-region or --unit"
    grep -q "^$in/noisy.png: " "$T_OUT" || t_bad "$opts: the PNG was not measured: $(cat "$T_OUT")"
  done
}

# What the command refuses, whatever comes after it on the line, and the
# unit a line names.
case_bad_values_and_unit_line() {
  local c
  for c in "--tolerance -2" "--tolerance x" "--tolerance inf" "--tolerance ." "--min-region 0" "--unit acres"; do
    # shellcheck disable=SC2086 # the options as words
    fe_run "$fe" --dpi 254 --scale 100 --colour ff0000 $c "$in/noisy.png"
    expect_status 2
    [ ! -s "$T_OUT" ] || t_bad "'$c' wrote to stdout"
  done
  fe_run "$fe" -q --dpi 254 --scale 50000 --colour ff0000 --unit ha "$in/noisy.png"
  expect_status 0
  grep -q ' ha$' "$T_OUT" || t_bad "--unit ha: the line names another unit: $(cat "$T_OUT")"
}

case_help_and_completion() {
  local opt
  fe_run "$fe" --help
  expect_status 0
  for opt in "--tolerance T" "--min-region N" "--unit U" "mm2, m2, ha, km2 or acre" CIEDE2000; do
    grep -qF -- "$opt" "$T_OUT" || t_bad "--help lacks '$opt'"
  done
  for opt in '\-\-tolerance' '\-\-min\-region' '\-\-unit' CIEDE2000 acre; do
    grep -qF -- "$opt" "$(dirname "${VEX_ENGINE_PROGRAM:?}")/man/metrivex-area.1" || t_bad "the man page lacks '$opt'"
  done
  # shellcheck source=../../completion/metrivex-area
  source "$here/../../completion/metrivex-area"
  # completes WANT WORD...: completing the last WORD of "metrivex-area
  # WORD..." offers WANT (nothing at all where WANT is empty).
  completes() {
    local want="$1"
    shift
    COMP_WORDS=(metrivex-area "$@")
    COMP_CWORD=$#
    _metrivex_area
    if [ "${COMPREPLY[*]}" != "$want" ] || { [ -z "$want" ] && [ ${#COMPREPLY[@]} != 0 ]; }; then
      t_bad "completion of '$*' offers '${COMPREPLY[*]}', not '$want'"
    fi
  }
  completes --min-region --mi
  completes --tolerance --to
  completes "mm2 m2 ha km2 acre" --unit ""
  completes ha --unit "=" h
  completes "" --tolerance ""
}

t_case "each colour's pixels and regions equal the reference: PNG, RGBA, 16-bit, JPEG" case_against_reference
t_case "the nearest colour wins, a repeated colour is reported again" case_nearest_and_repeats
t_case "grey images with a tolerance" case_grey
t_case "--unit in lines, CSV and regions at three scales" case_units
t_case "tolerance 0 and smallest region 1 change nothing" case_defaults_change_nothing
t_case "bad values and the GIMP route refused with exit 2" case_refusals
t_case "a file only GIMP reads fails with them" case_gimp_only_file
t_case "bad values refused before any file, the unit a line names" case_bad_values_and_unit_line
t_case "--help, the man page and completion" case_help_and_completion
t_finish
