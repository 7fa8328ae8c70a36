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

if [ $# -ne 2 ]; then
  echo "usage: $0 PLUGIN_DIR PNG_TOOL" >&2
  exit 2
fi
GIMP_BATCH_PLUGINS="$(readlink -f "$1")"
export GIMP_BATCH_PLUGINS
png_tool="$(readlink -f "$2")"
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

t_gimp_console
cat >"$W/count-gimp" <<EOF
#!/usr/bin/env bash
echo start >>"$W/gimp-starts"
exec "$REPLY" "\$@"
EOF
chmod +x "$W/count-gimp"
gimp_starts() { if [ -f "$W/gimp-starts" ]; then wc -l <"$W/gimp-starts"; else echo 0; fi; }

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

case_bad_options() {
  local row args message
  local rows=(
    "--scale 1000 --colour #ff0000 A|--dpi is required"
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
    "--dpi 300 --scale 1000 --colour #ff0000|no input files"
    "--dpi 300 --scale 1000 --colour #ff0000 -j 0 A|-j needs a whole number"
    "--dpi 300 --scale 1000 --colour #ff0000 --area A|unknown option '--area'"
    "--dpi|option '--dpi' needs a value"
    "--dpi 300 --scale 1000 --colour #ff0000 --engine magic A|--engine is 'direct' or 'gimp', not 'magic'"
  )
  [ "$VEX_ENGINE" = gimp ] &&
    rows+=("--dpi 300 --scale 1000 --colour #ff0000 --plugins $W/nowhere A|plug-in 'metrivex' not found")
  rm -f "$W/gimp-starts"
  for row in "${rows[@]}"; do
    args="${row%%|*}" message="${row#*|}"
    # shellcheck disable=SC2086 # the rows are split into words on purpose
    set -- ${args//A/$in/c120.png}
    GIMP_CONSOLE="$W/count-gimp" fe_run "$fe" "$@"
    expect_status 2
    expect_err_has "$message"
    [ ! -s "$T_OUT" ] || t_bad "'$args' wrote to stdout"
  done
  [ "$(gimp_starts)" = 0 ] || t_bad "bad options started GIMP"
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
    grep -q "^Usage: metrivex-area --dpi N --scale N --colour '#rrggbb' \[OPTION\]... FILE..." "$T_OUT" ||
      t_bad "$opt: no usage line"
    grep -qF 'NAME: AREA UNIT^2' "$T_OUT" || t_bad "$opt: output line not described"
    grep -q -- '-j, --jobs N' "$T_OUT" || t_bad "$opt: -j not described"
    [ ! -s "$T_ERR" ] || t_bad "$opt wrote to stderr"
  done
}

t_case "good run: six files in order, four workers, figures worked out independently" case_good_run
t_case "unit follows the scale at 1:1, 1:10, 1:11, 1:100000, 1:100001, 1:250000" case_units
t_case "map sample: stated pixel count and area" case_map_sample
t_case "grey image measured in its grey" case_grey
t_case "bad files: missing, unreadable, not an image, folder" case_bad_files
t_case "bad options: exit 2, nothing started" case_bad_options
t_case "awkward file names keep their own areas" case_awkward_names
t_case "--help" case_help
t_finish
