#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The front-ends' direct engine (vex-engine) on its own, with no GIMP to be
# found: every pixel layout and lossless format decodes to the plain
# reference rule's pixels, and counts to the colour's pixels (the PNG
# fixtures made by png_tool, the same bytes on every machine, and checked
# for their kind here; ImageMagick carries them losslessly into the other
# formats and decodes results, independently of libvips); damaged
# files each fail with one line while the rest are done; a run stopped in
# the middle of a file leaves neither that output nor its temporary file;
# memory does not grow with the image's height, and one large file gives the
# same bytes with one worker and with several. With --tile, each result is
# that of a tile: the middle of a 3 x 3 grid of copies smoothed by the
# plain rule.
# With PLUGIN_DIR, the same fixtures also go through the GIMP route in the
# real GIMP, whose results must be the direct engine's, byte for byte.
#
#   direct_engine_test.sh PNG_TOOL BLENVEX_CHECK ENGINE PLUGIN_DIR|"" CHECK16
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"
tl_args "PNG_TOOL BLENVEX_CHECK ENGINE PLUGIN_DIR|\"\" CHECK16" "$@"
png_tool="${TL_ARGS[0]}" checker="${TL_ARGS[1]}" engine="${TL_ARGS[2]}"
plugin_dir="${TL_ARGS[3]}" check16="${TL_ARGS[4]}"
blenvex_fe="$here/../../bin/blenvex-files"
metrivex_fe="$here/../../bin/metrivex-area"
unset DISPLAY GIMP_CONSOLE VEX_ENGINE

t_init
W="$T_WORK"
# A copy of the engine under a name of this run's own, so that a process
# left running is recognised as this test's.
mkdir -p "$W/engine"
cp "$engine" "$W/engine/vex-engine-under-test"
export VEX_ENGINE_PROGRAM="$W/engine/vex-engine-under-test"
with_gimp=0
if [ -n "$plugin_dir" ]; then
  with_gimp=1
  export GIMP_BATCH_PLUGINS="$plugin_dir"
else
  # No GIMP on the path: every tool but gimp*, linked into one folder.
  mkdir -p "$W/path"
  for t in /usr/bin/* /bin/*; do
    case "${t##*/}" in gimp*) continue ;; esac
    [ -e "$W/path/${t##*/}" ] || ln -s "$t" "$W/path/${t##*/}"
  done
  export PATH="$W/path"
  command -v gimp-console >/dev/null && { echo "FAIL setup: gimp-console still on PATH"; exit 1; }
fi

in="$W/in" src="$W/src"
mkdir -p "$in" "$src"

# Fixtures: NAME SOURCE, where SOURCE is the plain 8-bit PNG (as GIMP's
# loader gives the file's pixels) whose smoothing the result must be; the
# 16-bit results are held to the 16-bit rule on the input itself.
make_fixtures() {
  "$png_tool" make art 41 29 1 "$src/grey.png" &&
    "$png_tool" make art 41 29 2 "$src/ga.png" &&
    "$png_tool" make art 41 29 3 "$src/rgb.png" &&
    "$png_tool" make art 41 29 4 "$src/rgba.png" &&
    cp "$src"/*.png "$in/" &&
    # Palettes: plain, with partial alpha, of greys (made RGB, as GIMP does).
    "$png_tool" palette "$src/rgb.png" "$in/pal.png" &&
    "$png_tool" alpha "$src/rgb.png" "$src/rgba-few.png" f0c83c=128 fafafa=128 141828=0 &&
    "$png_tool" palette "$src/rgba-few.png" "$in/pal-alpha.png" &&
    "$png_tool" palette "$src/grey.png" "$in/pal-grey.png" &&
    "$png_tool" rgb "$src/grey.png" "$src/grey-as-rgb.png" &&
    # One transparent value (tRNS) in grey and RGB: an alpha channel.
    "$png_tool" trns "$src/grey.png" 00 "$in/grey-trns.png" &&
    "$png_tool" alpha "$src/grey.png" "$src/grey-trns-ga.png" 00=0 &&
    "$png_tool" trns "$src/rgb.png" 141828 "$in/rgb-trns.png" &&
    "$png_tool" alpha "$src/rgb.png" "$src/rgb-trns-rgba.png" 141828=0 &&
    # Two bits per grey sample, and the 8-bit grey its levels stand for.
    "$png_tool" grey-bits "$src/grey.png" 2 "$in/grey2.png" "$src/grey2-8.png" &&
    # Other lossless formats; 16 bits a sample.
    convert "$src/rgba.png" -define tiff:alpha=unassociated "$in/rgba.tif" &&
    convert "$src/rgb.png" -compress lzw "$in/rgb.tiff" &&
    convert "$src/rgb.png" -define webp:lossless=true "$in/rgb.webp" &&
    "$png_tool" deep "$src/rgb.png" "$in/rgb16.png" &&
    "$png_tool" deep "$src/rgba.png" "$in/rgba16.png" &&
    convert "$src/rgb.png" -define quantum:format=floating-point -depth 32 "$in/float.tif"
}
if ! make_fixtures; then
  echo "FAIL setup: could not make the input images"
  exit 1
fi
# Each PNG fixture is the kind it stands for, as its header and chunks say:
# NAME BIT-DEPTH COLOUR-TYPE tRNS (yes or no).
png_kind() {
  local depth type trns=no
  depth="$(od -An -tu1 -j24 -N1 "$1" | tr -d ' ')" type="$(od -An -tu1 -j25 -N1 "$1" | tr -d ' ')"
  grep -qa tRNS "$1" && trns=yes
  echo "$depth $type $trns"
}
for row in "pal.png 8 3 no" "pal-alpha.png 8 3 yes" "pal-grey.png 8 3 no" "grey-trns.png 8 0 yes" \
           "rgb-trns.png 8 2 yes" "grey2.png 2 0 no" "rgb16.png 16 2 no" "rgba16.png 16 6 no"; do
  [ "$(png_kind "$in/${row%% *}")" = "${row#* }" ] || {
    echo "FAIL setup: ${row%% *} is depth, type, tRNS '$(png_kind "$in/${row%% *}")', not '${row#* }'"
    exit 1
  }
done

# name|source|how the result is read back
fixtures=(
  "grey.png|grey.png|png" "ga.png|ga.png|png" "rgb.png|rgb.png|png" "rgba.png|rgba.png|png"
  "pal.png|rgb.png|png" "pal-alpha.png|rgba-few.png|png" "pal-grey.png|grey-as-rgb.png|png"
  "grey-trns.png|grey-trns-ga.png|png" "rgb-trns.png|rgb-trns-rgba.png|png"
  "grey2.png|grey2-8.png|png" "rgba.tif|rgba.png|PNG32" "rgb.tiff|rgb.png|PNG24"
  "rgb.webp|rgb.png|PNG24" "rgb16.png|rgb16.png|16" "rgba16.png|rgba16.png|16"
)

# The result equals the reference rule on the source, which it changes.
expect_smoothed() {
  local source="$1" result="$2" w h
  w="$(identify -format %w "$source")" h="$(identify -format %h "$source")"
  expect_true "$(basename "$result") is not the reference smoothing of $(basename "$source")" \
    "$checker" "$source" "$result" 0 0 "$w" "$h" --min-changed 10
}

# A result read back as a plain PNG: PNG as it is, others decoded by
# ImageMagick into the given PNG kind.
as_png() {
  local file="$1" how="$2" out="$3"
  if [ "$how" = png ]; then cp "$file" "$out"; else convert "$file" "$how:$out"; fi
}

expected_area() {
  awk -v c="$1" -v dpi="$2" -v s="$3" 'BEGIN {
    per_cm = dpi / 2.54; paper_cm2 = c / (per_cm * per_cm)
    if (s <= 10) f = 100 * s * s; else if (s <= 100000) f = (s / 100) * (s / 100); else f = (s / 100000) * (s / 100000)
    printf "%d", int(paper_cm2 * f)
  }'
}

histogram_count() {
  convert "$1" -alpha off -format %c histogram:info:- 2>/dev/null |
    awk -v want="$2" 'toupper($0) ~ toupper(want)"[ ]" || toupper($0) ~ toupper(want)"$" { gsub(":", "", $1); n += $1 } END { print n + 0 }'
}

engine_processes() { t__processes_with "$VEX_ENGINE_PROGRAM"; }

case_layouts() {
  local row name source how names=()
  for row in "${fixtures[@]}"; do names+=("${row%%|*}"); done
  fe_run_in "$in" "$blenvex_fe" -o "$W/out" -j 3 "${names[@]}"
  expect_status 0
  expect_err_has "blenvex-files: ${#names[@]} done, 0 failed, "
  for row in "${fixtures[@]}"; do
    IFS='|' read -r name source how <<<"$row"
    if [ "$how" = 16 ]; then
      expect_true "$name is not the 16-bit reference smoothing" "$check16" "$in/$name" "$W/out/$name"
    elif as_png "$W/out/$name" "$how" "$W/back-$name.png"; then
      expect_smoothed "$src/$source" "$W/back-$name.png"
    else
      t_bad "cannot read back $name"
    fi
  done
  [ -z "$(find "$W/out" -name '.*')" ] || t_bad "temporary files left: $(ls -A "$W/out")"
  expect_clean
}

# Every colour of the art palette counted on every fixture, as ImageMagick
# counts it on the source; 32-bit floating point refused by name.
case_counts() {
  local colour row name source how want="" names=()
  for colour in '#141828' '#f0c83c' '#c82832' '#555555'; do
    want="" names=()
    for row in "${fixtures[@]}"; do
      IFS='|' read -r name source how <<<"$row"
      # The 16-bit files hold the 8-bit sources' values times 257.
      [ "$how" = 16 ] && source="${source/16/}"
      names+=("$name")
      want+="$name: $(expected_area "$(histogram_count "$src/$source" "$colour")" 300 2000) m^2"$'\n'
    done
    fe_run_in "$in" "$metrivex_fe" --dpi 300 --scale 2000 --colour "$colour" -j 4 "${names[@]}" float.tif
    expect_status 1
    expect_out_is "$want"
    expect_err_has "float.tif: samples of more than 16 bits, which the direct engine does not measure"
  done
  expect_clean
}

case_damaged() {
  local f n
  mkdir -p "$W/bad"
  "$png_tool" make art 200 150 4 "$W/bad/whole.png"
  n="$(stat -c %s "$W/bad/whole.png")"
  head -c $((n / 2)) "$W/bad/whole.png" >"$W/bad/half.png"
  head -c $((n - 12)) "$W/bad/whole.png" >"$W/bad/no-end.png"
  cp "$W/bad/whole.png" "$W/bad/flipped.png"
  printf '\xff' | dd of="$W/bad/flipped.png" bs=1 seek=$((n / 2)) conv=notrunc status=none
  : >"$W/bad/empty.png"
  echo "not an image" >"$W/bad/notes.png"
  convert "$W/bad/whole.png" "$W/bad/whole.tif"
  head -c 3000 "$W/bad/whole.tif" >"$W/bad/cut.tif"
  convert "$W/bad/whole.png" -quality 90 "$W/bad/whole.jpg"
  head -c 3000 "$W/bad/whole.jpg" >"$W/bad/cut.jpg"
  convert "$W/bad/whole.png" -define webp:lossless=true "$W/bad/whole.webp"
  head -c $(($(stat -c %s "$W/bad/whole.webp") / 2)) "$W/bad/whole.webp" >"$W/bad/cut.webp"
  printf 'gimp xcf v011\0\0\0\0' >"$W/bad/layers.xcf"
  local bad=(half.png no-end.png flipped.png empty.png notes.png cut.tif cut.jpg cut.webp)
  fe_run_in "$W/bad" "$blenvex_fe" -o "$W/bad-out" -j 2 "${bad[@]}" whole.png layers.xcf
  expect_status 1
  for f in half.png no-end.png cut.jpg; do
    expect_err_has "blenvex-files: $f: cannot open it as an image: the file is cut short"
  done
  expect_err_has "blenvex-files: flipped.png: cannot open it as an image: the file is damaged or cut short"
  expect_err_has "blenvex-files: empty.png: cannot open it as an image: the file is empty"
  expect_err_has "blenvex-files: notes.png: cannot open it as an image: not an image file"
  expect_err_has "blenvex-files: cut.tif: cannot open it as an image: a TIFF file that libvips cannot read"
  expect_err_has "blenvex-files: cut.webp: cannot open it as an image: "
  expect_err_has "blenvex-files: layers.xcf: an XCF file, which libvips cannot read; GIMP could smooth it, but GIMP or the blenvex plug-in is not found"
  expect_err_has "blenvex-files: 1 done, 9 failed, "
  [ "$(grep -c ': cannot open it as an image: ' "$T_ERR")" = ${#bad[@]} ] || t_bad "not one line per damaged file"
  expect_smoothed "$W/bad/whole.png" "$W/bad-out/whole.png"
  [ "$(ls -A "$W/bad-out")" = whole.png ] || t_bad "the output folder holds more than whole.png: $(ls -A "$W/bad-out")"
  fe_run_in "$W/bad" "$metrivex_fe" --dpi 300 --scale 100 --colour '#141828' "${bad[@]}" whole.png
  expect_status 1
  expect_out_is "whole.png: $(expected_area "$(histogram_count "$W/bad/whole.png" '#141828')" 300 100) m^2"
  expect_err_has "metrivex-area: flipped.png: cannot open it as an image: the file is damaged or cut short"
  expect_err_has "metrivex-area: 1 done, 8 failed, "
  expect_clean
}

# A GIF of 54 bytes whose frame announces 30063 x 54993 pixels (found by
# fuzzing): libvips would decode it into a 6.6 GB buffer before the first
# row. The engine refuses it at once, with a line that says why, as the
# damaged file it is.
case_gif_header_past_its_bytes() {
  mkdir -p "$W/gif"
  cp "$here/../fuzz/corpus/engine_read/gif-frame-past-its-bytes.gif" "$W/gif/huge.gif"
  T_TIMEOUT=60 fe_run_in "$W/gif" "$metrivex_fe" --dpi 300 --scale 100 --colour '#000000' huge.gif
  expect_status 1
  expect_err_has "metrivex-area: huge.gif: cannot open it as an image: a GIF file whose header announces 30063 x 54993 pixels, more than its 54 bytes can hold: damaged"
  T_TIMEOUT=60 fe_run_in "$W/gif" "$blenvex_fe" -o "$W/gif-out" huge.gif
  expect_status 1
  expect_err_has "blenvex-files: huge.gif: cannot open it as an image: a GIF file whose header"
  expect_no_file "$W/gif-out/huge.gif"
  expect_clean
}

# A run stopped while the engine writes a large file: by a signal to the
# front-end (kill) and by Ctrl+C (SIGINT to the whole process group).
case_interrupted() {
  local how pid waited status want
  mkdir -p "$W/int"
  "$png_tool" make noise 3000 3000 4 "$W/int/large.png"
  for how in TERM INT; do
    rm -rf "$W/int-out"
    # In a process group of its own, with SIGINT not ignored as it would be
    # for a background job, as at a terminal.
    setsid perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' -- \
      "$blenvex_fe" -o "$W/int-out" -j 1 "$W/int/large.png" >/dev/null 2>"$W/int.err" &
    pid=$!
    waited=0
    until [ -n "$(find "$W/int-out" -name '.vex-part_*' 2>/dev/null)" ] || [ "$waited" -ge 300 ]; do
      sleep 0.02
      waited=$((waited + 1))
    done
    [ "$waited" -lt 300 ] || t_bad "$how: no temporary output appeared within 6 s"
    if [ "$how" = TERM ]; then kill -TERM "$pid"; want=143; else kill -INT -- "-$pid"; want=130; fi
    wait "$pid"
    status=$?
    [ "$status" = "$want" ] || t_bad "$how: exit status $status, expected $want"
    [ -z "$(ls -A "$W/int-out" 2>/dev/null)" ] || t_bad "$how: left in the output folder: $(ls -A "$W/int-out")"
    [ -z "$(engine_processes)" ] || t_bad "$how: engine still running: $(engine_processes)"
  done
  expect_clean
}

# Peak memory of one run (the front-end and all it started), in KiB.
peak_kib() { /usr/bin/time -f %M -o "$W/peak" "$@" >/dev/null 2>&1; cat "$W/peak"; }

case_streaming() {
  local short tall tall4
  mkdir -p "$W/tall"
  "$png_tool" make noise 1024 256 4 "$W/tall/short.png"
  "$png_tool" make noise 1024 12288 4 "$W/tall/tall.png"
  short="$(peak_kib "$blenvex_fe" -q -o "$W/tall-1" -j 1 "$W/tall/short.png")"
  tall="$(peak_kib "$blenvex_fe" -q -o "$W/tall-1" -j 1 "$W/tall/tall.png")"
  tall4="$(peak_kib "$blenvex_fe" -q -o "$W/tall-4" -j 4 "$W/tall/tall.png")"
  # The tall frame is 48 MiB; a whole-frame engine would need that and more.
  [ "$((tall - short))" -lt 12288 ] || t_bad "48 times the height took $((tall - short)) KiB more at the peak ($short -> $tall)"
  [ "$tall4" -lt 102400 ] || t_bad "-j 4 on 1024x12288 peaked at $tall4 KiB"
  expect_true "strips side by side (-j 4) differ from one worker's" \
    "$png_tool" same "$W/tall-1/tall.png" "$W/tall-4/tall.png"
  expect_smoothed "$W/tall/tall.png" "$W/tall-1/tall.png"
}

# The GIMP route on the same fixtures: byte for byte the direct engine's
# pixels and areas; an XCF goes through GIMP by itself.
case_against_gimp() {
  local row name source how names=() colour
  for row in "${fixtures[@]}"; do names+=("${row%%|*}"); done
  fe_run_in "$in" "$blenvex_fe" -o "$W/by-direct" "${names[@]}"
  expect_status 0
  fe_run_in "$in" "$blenvex_fe" --engine gimp -o "$W/by-gimp" -j 4 "${names[@]}"
  expect_status 0
  for row in "${fixtures[@]}"; do
    IFS='|' read -r name source how <<<"$row"
    # WebP: GIMP writes it lossy; 16 bits: GIMP 2.10's plug-in smooths at
    # 8 bits. Their pixels are not compared.
    [ "$name" = rgb.webp ] || [ "$how" = 16 ] && continue
    as_png "$W/by-direct/$name" "$how" "$W/d-$name.png" && as_png "$W/by-gimp/$name" "$how" "$W/g-$name.png" &&
      expect_true "$name: the direct engine and GIMP differ" "$png_tool" same "$W/d-$name.png" "$W/g-$name.png"
  done
  for colour in '#141828' '#f0c83c' '#555555'; do
    fe_run_in "$in" "$metrivex_fe" --dpi 600 --scale 120000 --colour "$colour" "${names[@]}"
    expect_status 0
    cp "$T_OUT" "$W/direct-areas"
    fe_run_in "$in" "$metrivex_fe" --engine gimp --dpi 600 --scale 120000 --colour "$colour" -j 4 "${names[@]}"
    expect_status 0
    cmp -s "$T_OUT" "$W/direct-areas" || t_bad "$colour: areas differ: $(diff "$W/direct-areas" "$T_OUT" | tr '\n' '|')"
  done
  # An XCF made by GIMP from rgba.png, measured among PNGs: through GIMP,
  # with the PNG's area.
  local script="$W/to-xcf.scm"
  printf '(let* ((i (car (gimp-file-load 1 "%s" "%s"))) (d (car (gimp-image-get-active-drawable i)))) (gimp-xcf-save 0 i d "%s" "%s"))\n' \
    "$in/rgba.png" "$in/rgba.png" "$in/rgba.xcf" "$in/rgba.xcf" >"$script"
  mkdir -p "$W/profile"
  GIMP2_DIRECTORY="$W/profile" TMPDIR="$W/profile" gimp-console -i -d -f -b "(load \"$script\")" -b '(gimp-quit 0)' \
    </dev/null >/dev/null 2>&1
  if [ -f "$in/rgba.xcf" ]; then
    fe_run_in "$in" "$metrivex_fe" -v --dpi 600 --scale 120000 --colour '#f0c83c' rgba.png rgba.xcf
    expect_status 0
    expect_err_has "rgba.xcf: an XCF file, which libvips cannot read: measured through GIMP"
    [ "$(sed -n '1s/^rgba.png: //p' "$T_OUT")" = "$(sed -n '2s/^rgba.xcf: //p' "$T_OUT")" ] ||
      t_bad "the XCF's area is not the PNG's: $(tr '\n' '|' <"$T_OUT")"
  else
    t_bad "GIMP made no XCF"
  fi
  expect_clean
}

# --tile: every layout at 8 and 16 bits, noise and art, and sizes down to
# one pixel. Each result is the middle of nine copies of its input smoothed
# by the plain rule (so the tile repeats without a seam), and where the
# edges meet work the result differs from the one without --tile. A file
# only GIMP reads fails with its reason; the others are still done.
case_tiles() {
  local t="$W/tiles" row name kind size bpp w h names=()
  mkdir -p "$t"
  # name|pattern|WxH|bpp; 16-bit ones are deep copies of the 8-bit name before.
  local rows=(
    "noise-grey.png|noise|23x17|1" "noise-ga.png|noise|23x17|2" "noise-rgb.png|noise|23x17|3"
    "noise-rgba.png|noise|23x17|4" "art-rgba.png|art|41x29|4" "art-grey.png|art|41x29|1"
    "noise-2x2.png|noise|2x2|4" "dot.png|noise|1x1|3" "column.png|noise|1x9|1" "row.png|noise|9x1|2"
  )
  for row in "${rows[@]}"; do
    IFS='|' read -r name kind size bpp <<<"$row"
    "$png_tool" make "$kind" "${size%x*}" "${size#*x}" "$bpp" "$t/$name" || { t_bad "cannot make $name"; return; }
    names+=("$name")
  done
  "$png_tool" deep "$t/noise-rgb.png" "$t/noise-rgb16.png" && "$png_tool" deep "$t/noise-ga.png" "$t/noise-ga16.png" ||
    { t_bad "cannot make the 16-bit tiles"; return; }
  printf 'gimp xcf v011\0' >"$t/layered.xcf"
  fe_run_in "$t" "$blenvex_fe" --tile -o "$W/tiled" -j 3 "${names[@]}" noise-rgb16.png noise-ga16.png layered.xcf
  expect_status 1
  expect_err_has "layered.xcf: an XCF file, which libvips cannot read; only GIMP could smooth it, and not as a tile (--tile)"
  expect_err_has "blenvex-files: $((${#names[@]} + 2)) done, 1 failed, "
  fe_run_in "$t" "$blenvex_fe" -o "$W/untiled" "${names[@]}"
  expect_status 0
  for name in "${names[@]}"; do
    w="$(identify -format %w "$t/$name")" h="$(identify -format %h "$t/$name")"
    expect_true "$name is not the tile's smoothing" "$checker" "$t/$name" "$W/tiled/$name" 0 0 "$w" "$h" --tile
    case "$name" in
      dot.png | column.png | row.png)
        # A single pixel, row or column is all straight edges either way.
        expect_true "$name changed" "$png_tool" same "$t/$name" "$W/tiled/$name" ;;
      *)
        "$png_tool" same "$W/untiled/$name" "$W/tiled/$name" >/dev/null 2>&1 &&
          t_bad "$name: --tile gave the same pixels as without it" ;;
    esac
  done
  for name in noise-rgb16.png noise-ga16.png; do
    expect_true "$name is not the 16-bit tile's smoothing" "$check16" "$t/$name" "$W/tiled/$name" --tile
  done
  expect_clean
}

if [ "$with_gimp" = 1 ]; then
  t_case "the GIMP route gives the direct engine's pixels and areas; XCF through GIMP" case_against_gimp
else
  t_case "every layout and lossless format: the reference rule's pixels" case_layouts
  t_case "every layout: the colour's pixel count; floating point refused" case_counts
  t_case "damaged files: one line each, the rest done, nothing left behind" case_damaged
  t_case "a GIF whose header announces more pixels than its bytes hold: refused at once" case_gif_header_past_its_bytes
  t_case "stopped by kill and by Ctrl+C inside a file: no output, no temporary file" case_interrupted
  t_case "memory does not grow with the height; strips side by side give the same bytes" case_streaming
  t_case "--tile: every layout and size smoothed as a tile; a file for GIMP fails" case_tiles
fi
t_finish
