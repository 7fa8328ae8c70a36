#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bin/metrivex-area against the metrivex plug-in of this build, in the real
# GIMP, or against the direct engine (VEX_ENGINE=direct, with
# VEX_ENGINE_PROGRAM naming it). Every fixture is drawn by png_tool (the
# same bytes on every machine), its pixel count is known by construction and
# checked with ImageMagick's histogram; the expected area is worked out here from
# that count, the dpi and the scale, not taken from the plug-in. Also: the
# unit at each threshold of the scale, the map sample, bad files and
# options, awkward names, output order, and one GIMP per worker (none for
# the direct engine).
#
#   metrivex_area_test.sh PLUGIN_DIR PNG_TOOL
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"
tl_args "PLUGIN_DIR PNG_TOOL" "$@"
export GIMP_BATCH_PLUGINS="${TL_ARGS[0]}"
png_tool="${TL_ARGS[1]}"
fe="$here/../../bin/metrivex-area"
samples="$here/../../samples"
unset DISPLAY GIMP_CONSOLE
# The route under test (gimp or direct), as the front-end reads it too.
export VEX_ENGINE="${VEX_ENGINE:-gimp}"

t_init
W="$T_WORK"
in="$W/in"
mkdir -p "$in"

# The area of COUNT pixels scanned at DPI on a map at 1:SCALE, truncated to
# a whole number, and its unit: 2.54 cm to the inch; a paper centimetre is
# SCALE centimetres on the ground, given in mm^2 up to 1:10, m^2 up to
# 1:100000 and km^2 beyond.
expected_area() {
  awk -v c="$1" -v dpi="$2" -v s="$3" 'BEGIN {
    per_cm = dpi / 2.54
    paper_cm2 = c / (per_cm * per_cm)
    if (s <= 10) { f = 100 * s * s; u = "mm^2" }
    else if (s <= 100000) { f = (s / 100) * (s / 100); u = "m^2" }
    else { f = (s / 100000) * (s / 100000); u = "km^2" }
    printf "%d %s", int(paper_cm2 * f), u
  }'
}

# How many pixels of FILE have the colour #RRGGBB, by ImageMagick.
histogram_count() {
  convert "$1" -alpha off -format %c histogram:info:- 2>/dev/null |
    awk -v want="$2" 'toupper($0) ~ toupper(want)"[ ]" || toupper($0) ~ toupper(want)"$" { gsub(":", "", $1); n += $1 } END { print n + 0 }'
}

# make_count FILE COUNT [COLOUR]: a 60x40 RGB image on a blue ground with
# a block of exactly COUNT (a multiple of 10, up to 600) pixels of COLOUR
# (default #ff0000), and beside it pixels one step away from that colour,
# which must not count.
make_count() {
  local file="$1" count="$2" colour="${3:-#ff0000}"
  "$png_tool" rects 60 40 '#204080' "$colour@0,0,$((count / 10))x10" \
    '#fe0000@0,20,60x1' '#ff0100@0,21,60x1' '#ff0001@0,22,60x1' "$file"
}

# The fixtures; the big one has 1,000,000 pixels of #ff0000 on 1100x1000.
# The palette and RGBA ones hold the pixels of rgb480.png, exactly.
make_fixtures() {
  "$png_tool" rects 1100 1000 '#204080' '#ff0000@0,0,1000x1000' '#fe0000@1000,0,10x1000' \
    "$in/million.png" &&
    make_count "$in/c120.png" 120 &&
    make_count "$in/c250.png" 250 &&
    make_count "$in/c370.png" 370 &&
    make_count "$in/rgb480.png" 480 &&
    "$png_tool" palette "$in/rgb480.png" "$in/palette480.png" &&
    "$png_tool" alpha "$in/rgb480.png" "$in/rgba480.png" '#204080=0' &&
    "$png_tool" rects 60 40 '#28' '#80@0,0,20x10' "$in/grey200.png"
}
if ! make_fixtures; then
  echo "FAIL setup: could not make the input images"
  exit 1
fi

# Each fixture holds the count its name says: checked before it is used.
check_fixture() {
  local got
  got="$(histogram_count "$1" "$3")"
  [ "$got" = "$2" ] || {
    echo "FAIL setup: $1 has $got pixels of $3, not $2"
    exit 1
  }
}
check_fixture "$in/million.png" 1000000 '#FF0000'
for f in c120 c250 c370 rgb480 palette480 rgba480; do
  check_fixture "$in/$f.png" "$(tr -dc 0-9 <<<"$f")" '#FF0000'
done
check_fixture "$in/grey200.png" 200 '#808080'

t_counting_gimp

case_good_run() {
  local names=(million c120 rgba480 c250 palette480 c370) want="" n
  for n in "${names[@]}"; do
    if [ "$n" = million ]; then
      want+="million.png: 716844 m^2"$'\n'  # 1,000,000 pixels at 300 dpi, 1:10000
    else
      want+="$n.png: $(expected_area "$(tr -dc 0-9 <<<"$n")" 300 10000)"$'\n'
    fi
  done
  rm -f "$W/gimp-starts"
  GIMP_CONSOLE="$W/count-gimp" fe_run_in "$in" "$fe" --dpi 300 --scale 10000 --colour '#ff0000' \
    -j 4 "${names[@]/%/.png}"
  expect_status 0
  expect_out_is "$want"
  local want_starts=4
  [ "$VEX_ENGINE" = direct ] && want_starts=0
  [ "$(gimp_starts)" = "$want_starts" ] || t_bad "-j 4 on 6 files started GIMP $(gimp_starts) times"
  for ((n = 1; n <= 6; n++)); do
    grep -q "^$n/6 " "$T_ERR" || t_bad "no progress line $n/6"
  done
  expect_clean
}

# The unit follows the scale: both sides of each threshold, and the figures
# for 1,000,000 pixels at 300 dpi at 1:1 and 1:250000.
case_units() {
  local row scale file want
  local rows=(
    "1 million.png 7168 mm^2"
    "250000 million.png 448 km^2"
    "10 c370.png $(expected_area 370 300 10)"
    "11 c370.png $(expected_area 370 300 11)"
    "100000 million.png $(expected_area 1000000 300 100000)"
    "100001 million.png $(expected_area 1000000 300 100001)"
  )
  for row in "${rows[@]}"; do
    read -r scale file want <<<"$row"
    fe_run_in "$in" "$fe" --dpi=300 --scale="$scale" --color=FF0000 "$file"
    expect_status 0
    expect_out_is "$file: $want"
  done
}

case_map_sample() {
  local dpi scale colour pixels
  dpi="$(sed -n 's/^dpi=//p' "$samples/map-sheet.txt")"
  scale="$(sed -n 's/^scale=//p' "$samples/map-sheet.txt")"
  colour="$(sed -n 's/^colour=//p' "$samples/map-sheet.txt")"
  pixels="$(sed -n 's/^pixels=//p' "$samples/map-sheet.txt")"
  [ "$(histogram_count "$samples/map-sheet.png" "$colour")" = "$pixels" ] ||
    t_bad "map-sheet.png does not hold the $pixels pixels of $colour that map-sheet.txt states"
  fe_run "$fe" --dpi "$dpi" --scale "$scale" --colour "$colour" "$samples/map-sheet.png"
  expect_status 0
  expect_out_is "$samples/map-sheet.png: $(expected_area "$pixels" "$dpi" "$scale")"
}

# Grey and palette images are measured in their own colours.
case_grey() {
  fe_run_in "$in" "$fe" --dpi 600 --scale 50 --colour '#808080' grey200.png c120.png
  expect_status 0
  expect_out_is "grey200.png: $(expected_area 200 600 50)"$'\n'"c120.png: 0 m^2"
}

case_bad_files() {
  mkdir -p "$W/bad/a-folder"
  head -c 4000 /dev/urandom >"$W/bad/junk.png"
  echo "not an image" >"$W/bad/notes.txt"
  cp "$in/c250.png" "$W/bad/good.png"
  fe_run_in "$W/bad" "$fe" --dpi 300 --scale 10000 --colour '#ff0000' \
    missing.png junk.png good.png notes.txt a-folder
  expect_status 1
  expect_out_is "good.png: $(expected_area 250 300 10000)"
  expect_err_has "metrivex-area: missing.png: no such file"
  expect_err_has "metrivex-area: junk.png: cannot open it as an image: "
  expect_err_has "metrivex-area: notes.txt: cannot open it as an image: "
  expect_err_has "metrivex-area: a-folder: is a folder, not an image file"
  expect_err_has "metrivex-area: 4 of 5 files failed"
  expect_clean
}

# -q: of stderr, only the failing files' own lines stay; no progress, no
# count of failures, no closing summary.
case_quiet() {
  fe_run_in "$in" "$fe" -q --dpi 300 --scale 10000 --colour '#ff0000' missing.png c120.png c250.png
  expect_status 1
  expect_out_is "c120.png: $(expected_area 120 300 10000)"$'\n'"c250.png: $(expected_area 250 300 10000)"
  [ "$(cat "$T_ERR")" = "metrivex-area: missing.png: no such file" ] ||
    t_bad "-q wrote more than the failing file's line: '$(tr '\n' '|' <"$T_ERR")'"
  expect_clean
}

case_bad_options() {
  local rows=(
    "--dpi 300 --colour #ff0000 A|--scale is required"
    "--dpi 300 --scale 1000 A|--colour is required"
    "--dpi 0 --scale 1000 --colour #ff0000 A|--dpi needs a whole number of dots per inch, 1 or more, not '0'"
    "--dpi -300 --scale 1000 --colour #ff0000 A|not '-300'"
    "--dpi 2.5 --scale 1000 --colour #ff0000 A|not '2.5'"
    "--dpi 300 --scale 0 --colour #ff0000 A|--scale needs the whole number N of the scale 1:N, 1 or more, not '0'"
    "--dpi 300 --scale 2147483648 --colour #ff0000 A|not '2147483648'"
    "--dpi 300 --scale 1:1000 --colour #ff0000 A|not '1:1000'"
    "--dpi 300 --scale 1000 --colour red A|--colour needs a colour as '#rrggbb' (six hex digits), not 'red'"
    "--dpi 300 --scale 1000 --colour #12345 A|not '#12345'"
    "--dpi 300 --scale 1000 --colour #1234567 A|not '#1234567'"
    "--dpi 300 --scale 1000 --colour #gg0000 A|not '#gg0000'"
    "--dpi 300 --scale 1000 --colour #ff0000 --colour red A|not 'red'"
    "--scale 1000 --colour #ff0000 --dpi 0 --csv A|--dpi needs a whole number of dots per inch, 1 or more, not '0'"
    "--dpi 300 --scale 1000 --colour #ff0000|no input files"
    "--dpi 300 --scale 1000 --colour #ff0000 -j 0 A|-j needs a whole number"
    "--dpi 300 --scale 1000 --colour #ff0000 --area A|unknown option '--area'"
    "--dpi|option '--dpi' needs a value"
    "--dpi 300 --scale 1000 --colour #ff0000 --engine magic A|--engine is 'direct' or 'gimp', not 'magic'"
  )
  [ "$VEX_ENGINE" = gimp ] &&
    rows+=("--dpi 300 --scale 1000 --colour #ff0000 --plugins $W/nowhere A|plug-in 'metrivex' not found")
  expect_refusals "$fe" "$W" "$in/c120.png" "${rows[@]}"
  expect_clean
}

# Names that would break the Script-Fu text if pasted into it unescaped,
# each on a file of its own count, so a mix-up of names shows.
case_awkward_names() {
  # shellcheck disable=SC2016 # the names hold shell syntax on purpose
  local names=(
    'a "quoted" name.png' 'back\slash.png' 'x") (gimp-quit 0) ("y.png' 'semi;colon.png'
    'ünïcødé ✓.png' $'new\nline.png' $'not-utf8-\xff.png' '-dash.png' '$(touch pwned).png'
  )
  local i=0 n want="" shown
  mkdir -p "$W/odd"
  for n in "${names[@]}"; do
    i=$((i + 1))
    make_count "$W/odd/$n" $((i * 60))
    shown="${n//[[:cntrl:]]/?}"
    want+="$shown: $(expected_area $((i * 60)) 300 10000)"$'\n'
  done
  fe_run_in "$W/odd" "$fe" --dpi 300 --scale 10000 --colour '#ff0000' -j 3 -- "${names[@]}"
  expect_status 0
  expect_out_is "$want"
  [ -z "$(find "$W" -name 'pwned*' -print -quit)" ] || t_bad "a file name ran as a shell command"
  expect_clean
}

case_help() {
  local opt
  for opt in --help -h; do
    fe_run "$fe" "$opt"
    expect_status 0
    grep -q "^Usage: metrivex-area --scale N --colour '#rrggbb' \[--dpi N\] \[OPTION\]... FILE..." "$T_OUT" ||
      t_bad "$opt: no usage line"
    grep -qF 'NAME: AREA UNIT^2' "$T_OUT" || t_bad "$opt: output line not described"
    grep -qF 'NAME #rrggbb: AREA UNIT^2' "$T_OUT" || t_bad "$opt: the several-colour line not described"
    grep -qF 'file,colour,dpi,scale,pixels,area,unit' "$T_OUT" || t_bad "$opt: the CSV header not described"
    grep -qF 'file,colour,region,pixels,area,unit,left,top,width,height,centre_x,centre_y' "$T_OUT" ||
      t_bad "$opt: the regions header not described"
    grep -q -- '-j, --jobs N' "$T_OUT" || t_bad "$opt: -j not described"
    [ ! -s "$T_ERR" ] || t_bad "$opt wrote to stderr"
  done
}

# ---- the stored resolution, several colours, CSV and regions ------------------
# What the direct engine adds: the resolution each file stores (PNG, TIFF
# and JPEG fixtures made by map_fixture, which $MAP_FIXTURE names), several
# colours, the CSV table with its quoting, and the table of regions, on
# pictures whose figures are worked out by hand here and on the map sample
# against the figures its generator states; the GIMP route refuses what it
# cannot do.
MAP_FIXTURE="${MAP_FIXTURE:-}"
[ -x "$MAP_FIXTURE" ] || {
  echo "FAIL setup: MAP_FIXTURE must name the map_fixture program"
  exit 1
}

# The CSV area of COUNT pixels at DPI_X by DPI_Y and 1:SCALE, three decimals,
# worked out as expected_area does.
expected_csv_area() {
  awk -v c="$1" -v dx="$2" -v dy="$3" -v s="$4" 'BEGIN {
    paper_cm2 = c / ((dx / 2.54) * (dy / 2.54))
    if (s <= 10) f = 100 * s * s
    else if (s <= 100000) f = (s / 100) * (s / 100)
    else f = (s / 100000) * (s / 100000)
    printf "%.3f", paper_cm2 * f
  }'
}

# A picture for map_fixture: 12 pixels of red, 5 of blue on white; and
# the same picture all white, for JPEG (lossy: only a flat picture keeps its
# colour exactly).
picture() {
  printf '%s\n' 'rrrr....' 'rrrr.bbb' 'rrrr..bb'
}
flat() { printf '%s\n' '........' '........' '........'; }

# Each file stores a resolution in its own terms, or none; the dpi the CSV
# must show is stated here, worked out from what was stored: a PNG keeps
# round(dpi / 0.0254) pixels per metre, so 600 dpi is 23622 (599.9988) and
# 76.2 dpi is exactly 3000; 118 dots per cm is 299.72 dpi.
case_stored_resolution() {
  if [ "$VEX_ENGINE" != direct ]; then
    fe_run_in "$in" "$fe" --scale 10000 --colour '#ff0000' c120.png
    expect_status 2
    expect_err_has "--engine gimp needs --dpi"
    return
  fi
  local d="$W/res" row name dx used ux uy colour c pixels want="" status=""
  mkdir -p "$d"
  # name | dpi across, down, how (map_fixture) | the dpi used | colour counted | pixels
  local rows=(
    "p600.png|600 600|600|#ff0000|12"
    "p150.png|150 150|150|#ff0000|12"
    "p76.png|76.2 76.2|76.2|#ff0000|12"
    "pxy.png|300 600|300x600|#ff0000|12"
    "t300.tif|300 300|300|#0000ff|5"
    "txy.tif|300 600|300x600|#ff0000|12"
    "tcm.tif|300 300 cm|300|#ff0000|12"
    "j300.jpg|300 300 jfif|300|#ffffff|24"
    "jcm.jpg|300 300 jfif-cm|299.72|#ffffff|24"
    "jexif.jpg|200 400|200x400|#ffffff|24"
    "none.png|0 0|-|#ff0000|12"
    "aspect.png|300 300 aspect|-|#ff0000|12"
    "aspect.jpg|300 300 jfif-aspect|-|#ffffff|24"
  )
  local names=() files=()
  for row in "${rows[@]}"; do
    IFS='|' read -r name dx used colour pixels <<<"$row"
    # shellcheck disable=SC2086 # the resolution fields are split on purpose
    set -- $dx
    if [[ $name == *.jpg ]]; then flat; else picture; fi | "$MAP_FIXTURE" picture "$d/$name" "$@" ||
      t_bad "map_fixture could not make $name"
    [ "$used" = - ] && continue
    ux="${used%x*}" uy="${used#*x}"
    want+="$name,$colour,$used,10,$pixels,$(expected_csv_area "$pixels" "$ux" "$uy" 10),mm^2"$'\n'
  done
  # One colour a file, as listed: a run per colour, each on its files.
  for colour in '#ff0000' '#0000ff' '#ffffff'; do
    files=()
    for row in "${rows[@]}"; do
      IFS='|' read -r name dx used c pixels <<<"$row"
      [ "$c" = "$colour" ] && files+=("$name")
    done
    fe_run_in "$d" "$fe" -q --scale 10 --colour "$colour" --csv "${files[@]}"
    names+=("$(cat "$T_OUT")")
    status+="$T_STATUS "
    cat "$T_ERR" >>"$W/res-errors"
  done
  local got
  got="$(printf '%s\n' "${names[@]}" | grep -v '^file,' | sort)"
  [ "$got" = "$(printf '%s' "$want" | sort)" ] ||
    t_bad "rows '$(tr '\n' '|' <<<"$got")', expected '$(tr '\n' '|' <<<"$(printf '%s' "$want" | sort)")'"
  [ "$status" = "1 0 1 " ] || t_bad "exit statuses $status, expected 1 0 1 (a file without resolution in the first and last runs)"
  T_ERR="$W/res-errors"
  expect_err_has "metrivex-area: none.png: the file stores no resolution (a PNG without a pHYs chunk): give --dpi"
  expect_err_has "metrivex-area: aspect.png: the file stores no resolution (a PNG whose pHYs chunk gives only the pixels' aspect, no unit of length): give --dpi"
  expect_err_has "metrivex-area: aspect.jpg: the file stores no resolution (a JPEG whose JFIF density gives only the pixels' aspect, no unit of length): give --dpi"
  # --dpi always wins, over a stored resolution and over none.
  fe_run_in "$d" "$fe" -q --scale 10 --dpi 254 --colour '#ff0000' --csv p600.png pxy.png none.png txy.tif
  expect_status 0
  expect_out_is "file,colour,dpi,scale,pixels,area,unit
p600.png,#ff0000,254,10,12,12.000,mm^2
pxy.png,#ff0000,254,10,12,12.000,mm^2
none.png,#ff0000,254,10,12,12.000,mm^2
txy.tif,#ff0000,254,10,12,12.000,mm^2"
  # The text line of a stored resolution: the whole area, as with --dpi.
  fe_run_in "$d" "$fe" -q --scale 10 --colour '#ff0000' pxy.png
  expect_status 0
  expect_out_is "pxy.png: $(expected_area_xy 12 300 600 10)"
  expect_clean
}

# The text form's whole area of COUNT pixels at DPI_X by DPI_Y, truncated.
expected_area_xy() {
  awk -v c="$1" -v dx="$2" -v dy="$3" -v s="$4" 'BEGIN {
    paper_cm2 = c / ((dx / 2.54) * (dy / 2.54))
    if (s <= 10) { f = 100 * s * s; u = "mm^2" }
    else if (s <= 100000) { f = (s / 100) * (s / 100); u = "m^2" }
    else { f = (s / 100000) * (s / 100000); u = "km^2" }
    printf "%d %s", int(paper_cm2 * f), u
  }'
}

# Several colours: one line per file and colour, named, in the order given;
# a colour given twice is reported twice; upper-case hex comes out lower.
case_several_colours() {
  local want="" n
  for n in c120 c250; do
    want+="$n.png #ff0000: $(expected_area "$(tr -dc 0-9 <<<"$n")" 300 10000)"$'\n'
    want+="$n.png #204080: $(expected_area $((2400 - $(tr -dc 0-9 <<<"$n") - 180)) 300 10000)"$'\n'
    want+="$n.png #fe0000: $(expected_area 60 300 10000)"$'\n'
    want+="$n.png #ff0000: $(expected_area "$(tr -dc 0-9 <<<"$n")" 300 10000)"$'\n'
  done
  fe_run_in "$in" "$fe" --dpi 300 --scale 10000 --colour '#FF0000' --colour 204080 \
    --color=#fe0000 --colour '#ff0000' c120.png c250.png
  expect_status 0
  expect_out_is "$want"
  expect_clean
}

# CSV: one row per file and colour in the order given, the file as given,
# quoted where it holds a comma, a quote or a line break.
case_csv() {
  if [ "$VEX_ENGINE" != direct ]; then
    local opt
    for opt in --csv --regions; do
      fe_run_in "$in" "$fe" --dpi 300 --scale 10000 --colour '#ff0000' "$opt" c120.png
      expect_status 2
      expect_err_has "--csv and --regions need the pixel counts, which only the direct engine gives"
      [ ! -s "$T_OUT" ] || t_bad "$opt with --engine gimp wrote to stdout"
    done
    return
  fi
  local d="$W/csv" want
  mkdir -p "$d"
  cp "$in/c120.png" "$d/a,b.png"
  cp "$in/c250.png" "$d/say \"hi\".png"
  cp "$in/c370.png" "$d/with space.png"
  cp "$in/c120.png" "$d/"$'two\nlines.png'
  fe_run_in "$d" "$fe" --dpi 300 --scale 250000 --colour '#ff0000' --colour '#204080' --csv \
    -j 2 -- 'a,b.png' 'say "hi".png' 'with space.png' $'two\nlines.png'
  expect_status 0
  want="file,colour,dpi,scale,pixels,area,unit
\"a,b.png\",#ff0000,300,250000,120,$(expected_csv_area 120 300 300 250000),km^2
\"a,b.png\",#204080,300,250000,2100,$(expected_csv_area 2100 300 300 250000),km^2
\"say \"\"hi\"\".png\",#ff0000,300,250000,250,$(expected_csv_area 250 300 300 250000),km^2
\"say \"\"hi\"\".png\",#204080,300,250000,1970,$(expected_csv_area 1970 300 300 250000),km^2
with space.png,#ff0000,300,250000,370,$(expected_csv_area 370 300 300 250000),km^2
with space.png,#204080,300,250000,1850,$(expected_csv_area 1850 300 300 250000),km^2
\"two
lines.png\",#ff0000,300,250000,120,$(expected_csv_area 120 300 300 250000),km^2
\"two
lines.png\",#204080,300,250000,2100,$(expected_csv_area 2100 300 300 250000),km^2"
  expect_out_is "$want"
  grep -q '^[0-9]/4 ' "$T_ERR" || t_bad "no progress lines on stderr"
  # A file that fails leaves its rows out; a file only GIMP reads cannot be
  # in the table.
  head -c 3000 /dev/urandom >"$d/junk.png"
  head -c 3000 /dev/zero | tr '\0' x >"$d/old.bmp"  # no loader of libvips takes these bytes (random ones sometimes look like a PPM)
  fe_run_in "$d" "$fe" -q --dpi 300 --scale 1000 --colour '#ff0000' --csv junk.png 'with space.png' old.bmp
  expect_status 1
  expect_out_is "file,colour,dpi,scale,pixels,area,unit
with space.png,#ff0000,300,1000,370,$(expected_csv_area 370 300 300 1000),m^2"
  expect_err_has "metrivex-area: junk.png: cannot open it as an image: "
  expect_err_has "metrivex-area: old.bmp: a .bmp file, which libvips cannot read; only GIMP reads it, which gives no pixel counts for --csv or --regions"
  # Without --dpi, such a file cannot be measured in text either.
  fe_run_in "$d" "$fe" -q --scale 1000 --colour '#ff0000' old.bmp
  expect_status 1
  expect_err_has "metrivex-area: old.bmp: a .bmp file, which libvips cannot read; only GIMP reads it, which cannot tell the resolution the file stores: give --dpi"
  expect_clean
}

# Regions on a picture whose figures are worked out by hand below: red and
# blue, diagonal touches that join, colours side by side that do not, at
# 254 dpi (10000 pixels per metre, exactly) and 1:10, where a pixel is
# exactly 1 mm^2.
case_regions_by_hand() {
  [ "$VEX_ENGINE" = direct ] || return 0
  local d="$W/regions"
  mkdir -p "$d"
  printf '%s\n' 'rr..b..r' '.r..b..r' '..r.bbbr' 'b.......' 'bb.rr...' |
    "$MAP_FIXTURE" picture "$d/hand.png" 254 254 || t_bad "map_fixture failed"
  # red 1: (0,0) (1,0) (1,1) (2,2), joined corner to corner: x sum 4, y sum 3
  # red 2: (7,0) (7,1) (7,2), beside blue (6,2) but not joined to it
  # red 3: (3,4) (4,4)
  # blue 1: (4,0) (4,1) (4,2) (5,2) (6,2): x sum 23, y sum 7
  # blue 2: (0,3) (0,4) (1,4), first found at raster position 24: x sum 1, y sum 11
  fe_run_in "$d" "$fe" --scale 10 --colour '#ff0000' --colour '#0000ff' --regions hand.png
  expect_status 0
  expect_out_is "file,colour,region,pixels,area,unit,left,top,width,height,centre_x,centre_y
hand.png,#ff0000,1,4,4.000,mm^2,0,0,3,3,1.500,1.250
hand.png,#ff0000,2,3,3.000,mm^2,7,0,1,3,7.500,1.500
hand.png,#ff0000,3,2,2.000,mm^2,3,4,2,1,4.000,4.500
hand.png,#0000ff,1,5,5.000,mm^2,4,0,3,3,5.100,1.900
hand.png,#0000ff,2,3,3.000,mm^2,0,3,2,2,0.833,4.167"
  # One pixel high and one pixel wide; a colour that is not there has no
  # rows.
  printf '%s\n' 'rr.r...rrr' | "$MAP_FIXTURE" picture "$d/row.png" 254 254
  printf '%s\n' r r . r | "$MAP_FIXTURE" picture "$d/column.png" 254 254
  fe_run_in "$d" "$fe" -q --scale 10 --colour '#ff0000' --colour '#00ff00' --regions row.png column.png
  expect_status 0
  expect_out_is "file,colour,region,pixels,area,unit,left,top,width,height,centre_x,centre_y
row.png,#ff0000,1,2,2.000,mm^2,0,0,2,1,1.000,0.500
row.png,#ff0000,2,1,1.000,mm^2,3,0,1,1,3.500,0.500
row.png,#ff0000,3,3,3.000,mm^2,7,0,3,1,8.500,0.500
column.png,#ff0000,1,2,2.000,mm^2,0,0,1,2,0.500,1.000
column.png,#ff0000,2,1,1.000,mm^2,0,3,1,1,0.500,3.500"
  expect_clean
}

# A U taller than the engine's strips (at most 64 rows), whose arms meet
# only on its last row: one region. Figures worked out from the shape: the
# arms at x 0 and 2 over rows 0..H-1 and the bottom's middle pixel (1, H-1).
case_regions_across_strips() {
  [ "$VEX_ENGINE" = direct ] || return 0
  local d="$W/strips" h=300 y
  mkdir -p "$d"
  { for ((y = 0; y < h - 1; y++)); do echo 'r.r.'; done; echo 'rrr.'; } |
    "$MAP_FIXTURE" picture "$d/u.png" 254 254 || t_bad "map_fixture failed"
  local n=$((2 * h + 1)) sx=$((2 * h + 1)) sy=$((2 * (h - 1) * h / 2 + (h - 1)))
  local cx cy
  cx="$(awk -v s="$sx" -v n="$n" 'BEGIN { printf "%.3f", (s + n / 2) / n }')"
  cy="$(awk -v s="$sy" -v n="$n" 'BEGIN { printf "%.3f", (s + n / 2) / n }')"
  fe_run_in "$d" "$fe" -q --scale 10 --colour '#ff0000' --regions u.png
  expect_status 0
  expect_out_is "file,colour,region,pixels,area,unit,left,top,width,height,centre_x,centre_y
u.png,#ff0000,1,$n,$n.000,mm^2,0,0,3,$h,$cx,$cy"
}

# The bundled map sheet: the resolution it stores (150 dpi as 5906 pixels
# per metre), both colours' counts, and each painted shape's figures as the
# generator states them from the shapes it drew.
case_map_sample_table() {
  [ "$VEX_ENGINE" = direct ] || return 0
  local scale c1 p1 c2 p2 want
  scale="$(sed -n 's/^scale=//p' "$samples/map-sheet.txt")"
  c1="$(sed -n 's/^colour=//p' "$samples/map-sheet.txt")"
  p1="$(sed -n 's/^pixels=//p' "$samples/map-sheet.txt")"
  c2="$(sed -n 's/^colour2=//p' "$samples/map-sheet.txt")"
  p2="$(sed -n 's/^pixels2=//p' "$samples/map-sheet.txt")"
  fe_run_in "$samples" "$fe" -q --scale "$scale" --colour "$c1" --colour "$c2" --csv map-sheet.png
  expect_status 0
  expect_out_is "file,colour,dpi,scale,pixels,area,unit
map-sheet.png,$c1,150,$scale,$p1,$(expected_csv_area "$p1" 150 150 "$scale"),m^2
map-sheet.png,$c2,150,$scale,$p2,$(expected_csv_area "$p2" 150 150 "$scale"),m^2"
  want="file,colour,region,pixels,area,unit,left,top,width,height,centre_x,centre_y"
  local colour number pixels rest
  while IFS=, read -r colour number pixels rest; do
    want+=$'\n'"map-sheet.png,$colour,$number,$pixels,$(expected_csv_area "$pixels" 150 150 "$scale"),m^2,$rest"
  done < <(sed -n 's/^shape=//p' "$samples/map-sheet.txt")
  fe_run_in "$samples" "$fe" -q --scale "$scale" --colour "$c1" --colour "$c2" --regions map-sheet.png
  expect_status 0
  expect_out_is "$want"
}

t_case "good run: six files in order, four workers, figures worked out independently" case_good_run
t_case "unit follows the scale at 1:1, 1:10, 1:11, 1:100000, 1:100001, 1:250000" case_units
t_case "map sample: stated pixel count and area" case_map_sample
t_case "grey image measured in its grey" case_grey
t_case "bad files: missing, unreadable, not an image, folder" case_bad_files
t_case "-q: only the failing files' lines on stderr" case_quiet
t_case "bad options: exit 2, nothing started" case_bad_options
t_case "awkward file names keep their own areas" case_awkward_names
t_case "--help" case_help
t_case "stored resolution: PNG, TIFF, JPEG, x and y apart, none, aspect only; --dpi wins" case_stored_resolution
t_case "several colours: a line per file and colour, in order" case_several_colours
t_case "CSV: rows in order, quoted names, failed and GIMP-only files" case_csv
t_case "regions worked out by hand: diagonal joins, colours apart, one row, one column" case_regions_by_hand
t_case "regions: a U taller than a strip is one region" case_regions_across_strips
t_case "map sample: stored 150 dpi, two colours, each shape's figures" case_map_sample_table
t_finish
