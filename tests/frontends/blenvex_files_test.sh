#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bin/blenvex-files against the blenvex plug-in of this build, in the real
# GIMP, or against the direct engine: results compared byte for byte with the
# plain reference rule (through blenvex_check), every kind of bad input and
# option, awkward file names, the number of GIMP processes started (none for
# the direct engine), and an interrupted run.
#
#   [VEX_ENGINE=gimp|direct VEX_ENGINE_PROGRAM=...] blenvex_files_test.sh PLUGIN_DIR PNG_TOOL BLENVEX_CHECK [BLENVEX3_CHECK]
#
# BLENVEX3_CHECK, the GIMP 3 tests' checker of deep pixels, is given where
# the GIMP is GIMP 3, whose plug-in smooths a 16-bit image in 16 bits.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"
tl_args "PLUGIN_DIR PNG_TOOL BLENVEX_CHECK [BLENVEX3_CHECK]" "$@"
export GIMP_BATCH_PLUGINS="${TL_ARGS[0]}"
png_tool="${TL_ARGS[1]}" checker="${TL_ARGS[2]}" deep_checker="${TL_ARGS[3]:-}"
fe="$here/../../bin/blenvex-files"
samples="$here/../../samples"
unset DISPLAY GIMP_CONSOLE
# The route under test, as the front-end reads it too.
export VEX_ENGINE="${VEX_ENGINE:-gimp}"

t_init
W="$T_WORK"
in="$W/in"
mkdir -p "$in"

# Inputs: the art pattern in every 8-bit layout, and the RGB one again as a
# palette PNG, a 16-bit PNG, TIFF, JPEG and GIF. Each lossless one keeps a
# plain 8-bit PNG "source" whose smoothing the reference rule predicts. The
# PNGs are png_tool's (the same bytes on every machine); ImageMagick only
# carries the six-colour RGB image into the other formats, which are checked
# for being done, not against a rule.
if ! {
  "$png_tool" make art 96 72 4 "$in/art-rgba.png" &&
  "$png_tool" make art 96 72 2 "$in/art-ga.png" &&
  "$png_tool" make art 96 72 3 "$in/art-rgb.png" &&
  "$png_tool" make art 96 72 1 "$in/art-grey.png" &&
  "$png_tool" palette "$in/art-rgb.png" "$in/art-palette.png" &&
  "$png_tool" deep "$in/art-rgb.png" "$in/art-16bit.png" &&
  convert "$in/art-rgb.png" "$in/art.tif" &&
  convert "$in/art-rgb.png" -quality 95 "$in/art.jpg" &&
  convert "$in/art-rgb.png" "$in/art.gif" &&
  cp "$samples/sailboat.png" "$in/sailboat.png"
}; then
  echo "FAIL setup: could not make the input images"
  exit 1
fi
declare -A source_of=(
  [art-rgba.png]=art-rgba.png [art-ga.png]=art-ga.png [art-rgb.png]=art-rgb.png
  [art-grey.png]=art-grey.png [art-palette.png]=art-rgb.png [sailboat.png]=sailboat.png
)

# "make 8-bit PNG": the 16-bit and TIFF results are compared after a
# lossless conversion to a plain 8-bit RGB PNG.
as_plain_png() { convert "$1" -depth 8 -define png:color-type=2 "$2" 2>/dev/null; }

# The result equals the reference rule applied to the source, and the rule
# changed at least some pixels, so an unsmoothed copy cannot pass.
expect_smoothed() {
  local source="$1" result="$2" w h
  w="$(identify -format %w "$source")" h="$(identify -format %h "$source")"
  expect_true "$(basename "$result") is not the reference smoothing of $(basename "$source")" \
    "$checker" "$source" "$result" 0 0 "$w" "$h" --min-changed 20
}

checksums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }

# A 16-bit RGB PNG as the deep checker's raw file: its header, then the
# pixels as ImageMagick gives them, 16-bit little-endian as babl's u16.
as_raw_u16() {
  local size
  size="$(identify -format '%w %h' "$1")" &&
    { printf "BLXRAW\n%s\nR'G'B' u16\n" "$size" &&
      convert "$1" -depth 16 -endian LSB rgb:-; } >"$2"
}

t_counting_gimp

case_good_run() {
  local before f base n=0
  before="$(checksums "$in")"
  local files=(art-rgba.png art-ga.png art-rgb.png art-grey.png art-palette.png art-16bit.png
               art.tif art.jpg art.gif sailboat.png)
  fe_run "$fe" --out "$W/good" -j 2 "${files[@]/#/$in/}"
  expect_out_is ""
  for base in "${!source_of[@]}"; do
    expect_smoothed "$in/${source_of[$base]}" "$W/good/$base"
  done
  expect_status 0
  # GIMP 2.10's plug-in smooths the 16-bit file at 8 bits, GIMP 3's in 16
  # by the 16-bit rule; the direct engine smooths it in 16 (held to the
  # 16-bit rule in direct_engine_test.sh).
  if [ "$VEX_ENGINE" = gimp ] && [ -n "$deep_checker" ]; then
    as_raw_u16 "$in/art-16bit.png" "$W/16bit-in.raw"
    as_raw_u16 "$W/good/art-16bit.png" "$W/16bit-out.raw"
    expect_true "art-16bit.png is not the 16-bit reference smoothing of its input" \
      "$deep_checker" compare "$W/16bit-in.raw" "$W/16bit-out.raw" 0 0 96 72 --min-changed 20
  elif [ "$VEX_ENGINE" = gimp ]; then
    as_plain_png "$W/good/art-16bit.png" "$W/16bit-as-8.png"
    expect_smoothed "$in/art-rgb.png" "$W/16bit-as-8.png"
  fi
  [ "$(identify -format '%z' "$W/good/art-16bit.png" 2>/dev/null)" = 16 ] ||
    t_bad "art-16bit.png lost its 16 bits per channel"
  # One progress line per file, counting up to 10, each name once.
  for f in "${files[@]}"; do
    grep -qE "^[0-9]+/10 .*/$f\$" "$T_ERR" || t_bad "no progress line for $f"
  done
  for ((n = 1; n <= 10; n++)); do
    grep -q "^$n/10 " "$T_ERR" || t_bad "no progress line $n/10"
  done
  [ "$(checksums "$in")" = "$before" ] || t_bad "an input file changed"
  expect_clean
}

case_bad_files() {
  mkdir -p "$W/bad" "$W/bad/a-folder"
  head -c 4000 /dev/urandom >"$W/bad/junk.png"
  echo "not an image" >"$W/bad/notes.txt"
  cp "$in/art-rgba.png" "$W/bad/no-extension"
  cp "$in/art-rgba.png" "$W/bad/good.png"
  fe_run "$fe" -o "$W/bad-out" "$W/bad/missing.png" "$W/bad/junk.png" "$W/bad/good.png" \
    "$W/bad/notes.txt" "$W/bad/a-folder" "$W/bad/no-extension" ""
  expect_status 1
  expect_err_has "$W/bad/missing.png: no such file"
  expect_err_has "$W/bad/junk.png: cannot open it as an image: "
  expect_err_has "$W/bad/notes.txt: cannot open it as an image: "
  expect_err_has "$W/bad/a-folder: is a folder, not an image file"
  expect_err_has "$W/bad/no-extension: the name has no extension"
  expect_err_has ": empty file name"
  expect_err_has "blenvex-files: 6 of 7 files failed"
  expect_smoothed "$in/art-rgba.png" "$W/bad-out/good.png"
  local f
  for f in missing.png junk.png notes.txt a-folder no-extension; do
    expect_no_file "$W/bad-out/$f"
  done
  expect_clean
}

case_never_overwrites() {
  local before
  mkdir -p "$W/ow/a" "$W/ow/b" "$W/ow/out-links"
  cp "$in/art-rgba.png" "$W/ow/a/x.png"
  "$png_tool" make art 40 30 4 "$W/ow/b/x.png"
  cp "$in/art-rgb.png" "$W/ow/a/y.png"
  before="$(checksums "$W/ow/a")"
  # --out is the inputs' own folder, by two spellings.
  fe_run_in "$W/ow/a" "$fe" --out . x.png y.png
  expect_status 1
  expect_err_has "x.png: its result ./x.png would overwrite an input"
  expect_err_has "y.png: its result ./y.png would overwrite an input"
  fe_run_in "$W/ow/a" "$fe" --out "$W/ow/b/../a" x.png
  expect_status 1
  expect_err_has "x.png: its result $W/ow/b/../a/x.png would overwrite an input"
  # In the output folder, a symbolic link and a hard link to an input.
  ln -s "$W/ow/a/x.png" "$W/ow/out-links/x.png"
  ln "$W/ow/a/y.png" "$W/ow/out-links/y.png"
  fe_run "$fe" --out "$W/ow/out-links" "$W/ow/a/x.png" "$W/ow/a/y.png"
  expect_status 1
  expect_err_has "x.png would overwrite an input"
  expect_err_has "y.png would overwrite an input"
  [ "$(checksums "$W/ow/a")" = "$before" ] || t_bad "an input file changed"
  # Two inputs with one name: the first is written, the second refused.
  fe_run "$fe" --out "$W/ow/merged" "$W/ow/a/x.png" "$W/ow/b/x.png"
  expect_status 1
  expect_err_has "$W/ow/b/x.png: its result $W/ow/merged/x.png would replace that of $W/ow/a/x.png"
  expect_smoothed "$W/ow/a/x.png" "$W/ow/merged/x.png"
  expect_clean
}

case_awkward_names() {
  # shellcheck disable=SC2016 # the names hold shell syntax on purpose
  local names=(
    'two  spaces.png' 'double"quote.png' "single'quote.png" 'back\slash.png'
    'end\.png' 'x") (gimp-quit 0) ("y.png' 'semi;colon #hash.png' '$(touch pwned).png'
    '`touch pwned2`.png' 'ünïcødé ✓.png' $'new\nline.png' $'tab\there.png'
    $'not-utf8-\xff\xfe.png' '-leading-dash.png' '--out.png'
  )
  local n
  mkdir -p "$W/odd"
  for n in "${names[@]}"; do cp "$in/art-rgba.png" "$W/odd/$n"; done
  # Relative names from inside the folder, so option-like names are tested
  # as such, after "--".
  fe_run_in "$W/odd" "$fe" -o "$W/odd-out" -j 3 -- "${names[@]}" 'missing "q".png'
  expect_status 1
  expect_err_has 'missing "q".png: no such file'
  expect_err_has "blenvex-files: 1 of 16 files failed"
  for n in "${names[@]}"; do
    if [ -f "$W/odd-out/$n" ]; then
      expect_smoothed "$in/art-rgba.png" "$W/odd-out/$n"
    else
      t_bad "no result for '$n'"
    fi
  done
  [ -z "$(find "$W" -name 'pwned*' -print -quit)" ] || t_bad "a file name ran as a shell command"
  # Control characters are shown as "?" on the progress line, which counts
  # the files that reached GIMP.
  grep -qE '^[0-9]+/15 new\?line\.png$' "$T_ERR" || t_bad "no progress line for new?line.png"
  expect_clean
}

# The five pictures of the workers' cases, in $W/jobs; their paths in the
# caller's array files.
worker_files() {
  local i
  mkdir -p "$W/jobs"
  for i in 1 2 3 4 5; do
    "$png_tool" make art $((40 + i)) 30 4 "$W/jobs/f$i.png"
    files+=("$W/jobs/f$i.png")
  done
}

# expect_workers_agree WHAT NEW OLD: each of the five pictures came out of
# the runs WHAT names the same in the folders NEW and OLD, and NEW's is the
# reference rule's smoothing of its source.
expect_workers_agree() {
  local i
  for i in 1 2 3 4 5; do
    expect_true "f$i.png differs between $1" "$png_tool" same "$2/f$i.png" "$3/f$i.png"
    expect_smoothed "$W/jobs/f$i.png" "$2/f$i.png"
  done
}

case_workers() {
  local i files=()
  if [ "$VEX_ENGINE" = direct ]; then
    case_no_gimp
    return
  fi
  worker_files
  rm -f "$W/gimp-starts"
  GIMP_CONSOLE="$W/count-gimp" fe_run "$fe" -q --out "$W/jobs-2" -j 2 "${files[@]}"
  expect_status 0
  [ "$(gimp_starts)" = 2 ] || t_bad "-j 2 on 5 files started GIMP $(gimp_starts) times"
  [ ! -s "$T_ERR" ] || t_bad "-q still wrote to stderr: $(head -c 300 "$T_ERR")"
  # One worker for all five, into the same folder: the earlier results are
  # replaced, and come out the same.
  cp -r "$W/jobs-2" "$W/jobs-2-copy"
  rm -f "$W/gimp-starts"
  GIMP_CONSOLE="$W/count-gimp" fe_run "$fe" --out "$W/jobs-2" --jobs=1 "${files[@]}"
  expect_status 0
  [ "$(gimp_starts)" = 1 ] || t_bad "-j 1 started GIMP $(gimp_starts) times"
  expect_workers_agree "-j 2 and -j 1" "$W/jobs-2" "$W/jobs-2-copy"
  # The default: one worker per core, no more than there are files; and
  # the default output folder ./smoothed.
  local cores want
  cores="$(nproc)"
  want=$((cores < 3 ? cores : 3))
  rm -f "$W/gimp-starts"
  mkdir -p "$W/jobs-default"
  GIMP_CONSOLE="$W/count-gimp" fe_run_in "$W/jobs-default" "$fe" "$W/jobs/f1.png" \
    "$W/jobs/f2.png" "$W/jobs/f3.png"
  expect_status 0
  [ "$(gimp_starts)" = "$want" ] || t_bad "default -j on 3 files and $cores cores started GIMP $(gimp_starts) times"
  expect_smoothed "$W/jobs/f3.png" "$W/jobs-default/smoothed/f3.png"
  expect_clean
}

# The direct engine starts no GIMP, however many files and workers, and
# gives the same results with one worker as with several.
case_no_gimp() {
  local i files=()
  worker_files
  rm -f "$W/gimp-starts"
  GIMP_CONSOLE="$W/count-gimp" fe_run "$fe" -q --out "$W/jobs-3" -j 3 "${files[@]}"
  expect_status 0
  [ ! -s "$T_ERR" ] || t_bad "-q still wrote to stderr: $(head -c 300 "$T_ERR")"
  GIMP_CONSOLE="$W/count-gimp" fe_run "$fe" --out "$W/jobs-1" -j 1 "${files[@]}"
  expect_status 0
  expect_err_has "blenvex-files: 5 done, 0 failed, "
  [ "$(gimp_starts)" = 0 ] || t_bad "the direct engine started GIMP $(gimp_starts) times"
  expect_workers_agree "-j 3 and -j 1" "$W/jobs-1" "$W/jobs-3"
  expect_clean
}

# -q: of stderr, only the failing files' own lines stay; no progress, no
# count of failures, no closing summary.
case_quiet() {
  mkdir -p "$W/quiet"
  fe_run_in "$W/quiet" "$fe" -q --out "$W/quiet/out" missing.png "$in/art-rgba.png"
  expect_status 1
  expect_file "$W/quiet/out/art-rgba.png"
  [ "$(cat "$T_ERR")" = "blenvex-files: missing.png: no such file" ] ||
    t_bad "-q wrote more than the failing file's line: '$(tr '\n' '|' <"$T_ERR")'"
  expect_clean
}

case_bad_options() {
  # Each row: the arguments, then the message. None of them may start GIMP
  # or write anything.
  local rows=(
    "--frobnicate A|unknown option '--frobnicate'"
    "-x A|unknown option '-x'"
    "-j 0 A|-j needs a whole number of GIMP processes, 1 or more, not '0'"
    "-j two A|not 'two'"
    "-j 2147483648 A|not '2147483648'"
    "--jobs=-3 A|not '-3'"
    "A --out|option '--out' needs a value"
    "--out=|--out needs a folder name"
    "|no input files"
    "-q -v|no input files"
    "--engine magic A|--engine is 'direct' or 'gimp', not 'magic'"
    "--engine gimp --tile A|--tile needs the direct engine: the GIMP plug-in cannot wrap the edges round"
    "--out /proc/no-such/dir A|cannot make the output folder '/proc/no-such/dir'"
  )
  # The plug-in is looked for only on the GIMP route.
  [ "$VEX_ENGINE" = gimp ] && rows+=(
    "--plugins $W/nowhere A|plug-in 'blenvex' not found"
    "--plugins ../other-gimp A|passed over, built for the other GIMP: ../other-gimp/blenvex"
  )
  # A plug-in that links the libgimp of the GIMP that is not here.
  local other=libgimp-3.0.so.0
  [ "$T_GIMP_MAJOR" = 3 ] && other=libgimp-2.0.so.0
  mkdir -p "$W/other-gimp"
  printf '#!/bin/sh\n# needs %s\n' "$other" >"$W/other-gimp/blenvex"
  chmod +x "$W/other-gimp/blenvex"
  mkdir -p "$W/opts"
  expect_refusals "$fe" "$W/opts" "$in/art-rgba.png" "${rows[@]}"
  [ -z "$(ls -A "$W/opts")" ] || t_bad "bad options wrote into the working folder: $(ls -A "$W/opts")"
  expect_clean
}

case_help() {
  local opt
  for opt in --help -h; do
    fe_run "$fe" "$opt"
    expect_status 0
    grep -q '^Usage: blenvex-files \[OPTION\]... FILE...' "$T_OUT" || t_bad "$opt: no usage line"
    grep -q -- '-o, --out DIR' "$T_OUT" || t_bad "$opt: --out not described"
    grep -q -- '-j, --jobs N' "$T_OUT" || t_bad "$opt: -j not described"
    [ ! -s "$T_ERR" ] || t_bad "$opt wrote to stderr"
  done
}

# Stopped in the middle: the front-end ends its GIMP processes and leaves no
# scratch files, and every result already written is whole.
case_interrupted() {
  local i files=() pid waited=0 f
  # The direct engine is done with these before it can be stopped; its own
  # test stops it inside one large file.
  [ "$VEX_ENGINE" = gimp ] || return 0
  mkdir -p "$W/big"
  for i in 1 2 3 4 5 6 7 8; do
    "$png_tool" make art 512 512 4 "$W/big/b$i.png"
    files+=("$W/big/b$i.png")
  done
  "$fe" --out "$W/big-out" -j 2 "${files[@]}" >"$W/int.out" 2>"$W/int.err" &
  pid=$!
  while ! grep -q '^1/8 ' "$W/int.err" && [ "$waited" -lt 600 ]; do
    sleep 0.2
    waited=$((waited + 1))
  done
  grep -q '^1/8 ' "$W/int.err" || t_bad "no file finished within 120 s"
  kill -TERM "$pid"
  wait "$pid"
  T_STATUS=$?
  T_ERR="$W/int.err"
  expect_status 143
  sleep 1
  expect_clean
  for f in "$W/big-out"/*; do
    [ -e "$f" ] || continue
    expect_smoothed "$W/big/$(basename "$f")" "$f"
  done
}

t_case "good run: ten files in nine formats, two workers" case_good_run
t_case "bad files: missing, unreadable, not an image, folder, no extension, empty name" case_bad_files
t_case "never overwrites an input: own folder, links in --out, one name twice" case_never_overwrites
t_case "awkward file names reach GIMP intact" case_awkward_names
t_case "one GIMP per worker: -j 2, -j 1, default (direct: no GIMP at all)" case_workers
t_case "-q: only the failing files' lines on stderr" case_quiet
t_case "bad options: exit 2, nothing started" case_bad_options
t_case "--help" case_help
t_case "interrupted run cleans up" case_interrupted
t_finish
