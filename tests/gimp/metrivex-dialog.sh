#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# metrivex's dialog in the real GIMP, 2.10 or 3.0 (the harness's host, which
# H_GIMP_HOST=2 or 3 chooses): gimp-console runs a batch (that GIMP's
# metrivex-dialog.scm, here or in tests/gimp3/, then metrivex-dialog-cases.scm) whose interactive call of "area" opens the
# "Metrivex" window on the virtual screen; meanwhile this script finds the
# window, reads the readout and the region count back from screenshots
# (tesseract), types 1 into the scale entry, checks the readout follows, and
# presses Close. The batch then opens the dialog a second time, on an image
# with a stored resolution and several regions: the driver reads the region
# count, presses "From image", reads the area at the image's resolution,
# types a tolerance and then a smallest region, reading the area and the
# region count after each, and presses Close. The batch reports what the calls returned and what
# last-values runs compute, and the harness judges the screenshots and the
# driver's steps.
#   xvfb-run -a -s "-screen 0 1024x768x24 -noreset" metrivex-dialog.sh [--language LANG] METRIVEX [SHOT.png]
# SHOT.png, when given, receives the screenshot of the dialog as it opened.
# --language de (or ja) runs GIMP in that language (its locale, de_DE.UTF-8
# or ja_JP.UTF-8, must be generated): the dialog's texts are then read back
# in it, with tesseract's data for it, and the area with the language's
# decimal separator; everything a script reads stays the same.
# No window manager is needed: the window gets the keyboard with
# windowfocus, and the keys go to the focused widget.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=harness.sh
source "$here/harness.sh"

language=en
if [ "${1:-}" = --language ]; then
  language="${2:-}"
  shift 2 || shift
fi
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "${DISPLAY:-}" ]; then
  echo "usage: xvfb-run -a -s \"-screen 0 1024x768x24 -noreset\" $0 [--language LANG] METRIVEX [SHOT.png]" >&2
  exit 2
fi
# Per language: the locale, tesseract's data, the decimal separator the
# readout shows, and the dialog's texts as the catalogue gives them (the
# frame, the labels, the button beside DPI, the two buttons below, the
# tolerance's two labels); in English the area's label is the fifth.
case "$language" in
  en) locale="" ocr=eng point=. texts=(Options "DPI:" "Scale: 1:" "From image" "Area:" "Regions:" Refresh Close
        "Tolerance:" "Smallest region:") ;;
  de) locale=de_DE.UTF-8 ocr=deu point=, texts=(Einstellungen "DPI:" "Maßstab: 1:" "Aus dem Bild" "Fläche:" "Regionen:"
        Aktualisieren Schließen "Toleranz:" "Kleinste Region:") ;;
  # (In GIMP 3's theme tesseract's Japanese data reads the 数 of 領域数 as
  # 雪 at times, 許容差 as 許寄差 and DPI as DPlI: those three, which the
  # other languages check, are left out here.)
  ja) locale=ja_JP.UTF-8 ocr=jpn point=. texts=(オプション "縮尺: 1:" 画像から "面積:" "領域" 更新 閉じる
        "最小の領域:") ;;
  *) echo "$0: no texts for the language '$language' (en, de, ja)" >&2; exit 2 ;;
esac
area_label="${texts[4]%:}"
if [ -n "$locale" ]; then
  locale -a 2>/dev/null | grep -qix "${locale/UTF-8/utf8}" ||
    { echo "$0: the locale $locale is not generated (scripts/install-deps does it)" >&2; exit 1; }
  tesseract --list-langs 2>/dev/null | grep -qx "$ocr" ||
    { echo "$0: tesseract has no data for $ocr (scripts/install-deps installs it)" >&2; exit 1; }
  export H_LOCALE="$locale" H_LANGUAGE="$language"
fi
plugin="$(readlink -f "$1")"
shot="${2:-}"
[ -n "$shot" ] && shot="$(readlink -f "$shot")"
for tool in xdotool import convert tesseract; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done

# Two dialogs, each read back several times: on a busy machine that takes
# longer than one batch, so the run may last up to 9 minutes (the test's
# own limit is 10).
: "${H_TIMEOUT:=540}"
export H_TIMEOUT
harness_init || exit 1
harness_profile "$H_WORK/profile" "$plugin" || exit 1
# The cases of the host's GIMP. GIMP 2.10's settings record is stored in the
# machine's byte order, so its cases need to know it; GIMP 3.0's has its own.
if [ "$H_HOST" = 3 ]; then
  cases_dir="$(cd "$here/../gimp3" && pwd)" expect=20
  case_files=("$here/lib.scm" "$here/metrivex-expected.scm")
else
  cases_dir="$here" expect=22
  if [ "$(printf '\001\000' | od -An -tu2 | tr -d ' ')" = 1 ]; then endian='#t'; else endian='#f'; fi
  echo "(define host-little-endian $endian)" >"$H_WORK/host.scm"
  case_files=("$here/lib.scm" "$H_WORK/host.scm" "$here/metrivex-expected.scm")
fi
case_files+=("$cases_dir/metrivex-lib.scm" "$cases_dir/metrivex-dialog.scm" "$here/metrivex-dialog-cases.scm")
mkdir -p "$H_WORK/steps"
log="$H_WORK/gimp.log"

# --- reading the readout back -------------------------------------------------

# Screenshot FILE in grey and four times the size, as FILE.large.png: the
# form tesseract reads best.
enlarged() {
  [ -f "$1.large.png" ] || convert "$1" -colorspace Gray -resize 400% "$1.large.png" 2>/dev/null
}

# tesseract's text of screenshot FILE, read with its data for LANGUAGE
# (default the run's), kept in FILE.txt (FILE.LANGUAGE.txt for another).
text_of() {
  local lang="${2:-$ocr}" kept="$1.txt"
  [ "$lang" = "$ocr" ] || kept="$1.$lang.txt"
  [ -f "$kept" ] && { cat "$kept"; return 0; }
  enlarged "$1" || return 0
  tesseract "$1.large.png" - -l "$lang" --psm 6 --dpi 300 2>/dev/null | tee "$kept"
}

# The area and unit the dialog shows in screenshot FILE, as "NUMBER UNIT"
# (e.g. "716844.444 m"), or nothing. tesseract reads "^2" variously, so
# only the digits and the unit before it are taken. The number must have
# the language's decimal separator, given here as a point. The figures are
# read with the English data, which tells 5 from 9 in GIMP 3.2's theme
# where the German data did not; the readout is the one line with a number
# and a unit, so in another language its label is not looked for.
readout_of() {
  local label="$area_label"
  [ "$language" = en ] || label=""
  rm -f "$1.txt" "$1.eng.txt" "$1.large.png"
  text_of "$1" eng | tr -d ' ' | grep -iF "$label" |
    grep -oE "[0-9]+[$point][0-9]{3}(km|mm|m)" | head -n 1 |
    sed -E "s/^([0-9]+)[$point]([0-9]+)([a-z]+)\$/\1.\2 \3/"
}

# The region count the dialog shows in screenshot FILE, or nothing: the last
# word of the line under the readout (the one line with a number and a
# unit), found among tesseract's word boxes and read again on its own,
# three times the size with a white margin. Within the whole window a lone
# figure reads by the rest of the page (the 5 of GIMP 3.0's settled dialog
# as "="), and a tighter or larger crop read GIMP 3.2's 5 as 3. Both reads
# use the English data, like the readout: tesseract's Japanese data reads
# a lone 1 as "|", and "領域" is in two labels of the dialog.
regions_of() {
  local box
  enlarged "$1" || return 0
  # The count's box in the screenshot's own pixels (FILE.large.png's / 4),
  # with 3 pixels around it.
  box="$(tesseract "$1.large.png" - -l eng --psm 6 --dpi 300 tsv 2>/dev/null |
    awk -F'\t' -v number="^[0-9]+[$point][0-9][0-9][0-9]" '
      $1 != 5 { next }
      { line = $3 " " $4 " " $5 }
      readout != "" && line != readout && under == "" { under = line }
      line == under { left = $7; top = $8; width = $9; height = $10 }
      readout == "" && $12 ~ number { readout = line }
      END {
        if (width == "") exit
        x = int(left / 4) - 3; y = int(top / 4) - 3
        printf "%dx%d+%d+%d\n", int((width + 3) / 4) + 6, int((height + 3) / 4) + 6,
          (x < 0 ? 0 : x), (y < 0 ? 0 : y)
      }')"
  [ -n "$box" ] || return 0
  convert "$1" -colorspace Gray -crop "$box" +repage -resize 300% -bordercolor white -border 40 \
    "$1.count.png" 2>/dev/null || return 0
  tesseract "$1.count.png" - -l eng --psm 7 --dpi 300 2>/dev/null | grep -oE '[0-9]+' | tail -n 1
}

# The readout text for COUNT pixels at DPI and SCALE, worked out here:
# count * (2.54 / dpi)^2 * factor, the factor and unit by the scale.
expected_readout() {
  awk -v n="$1" -v dpi="$2" -v s="$3" 'BEGIN {
    if (s <= 10)          { f = 100 * s * s;                 u = "mm" }
    else if (s <= 100000) { f = (s / 100) * (s / 100);       u = "m" }
    else                  { f = (s / 100000) * (s / 100000); u = "km" }
    printf "%.3f %s\n", n * (2.54 / dpi) * (2.54 / dpi) * f, u }'
}

# --- checks the harness runs for the CHECK lines ------------------------------

# shot_shows FILE READER WANT WHAT: READER (readout_of, regions_of) reads
# WANT, described as WHAT, from screenshot FILE.
shot_shows() {
  local got
  if [ ! -f "$1" ]; then
    echo "no screenshot $1: the dialog was not seen"
    return 1
  fi
  got="$("$2" "$1")"
  [ "$got" = "$3" ] && return 0
  echo "expected $4, read '${got:-nothing}'; tesseract read:"
  sed 's/^/  | /' "$1.txt" 2>/dev/null || sed 's/^/  | /' "$1.eng.txt"
  return 1
}

# check_readout FILE COUNT DPI SCALE: the screenshot shows the area of COUNT
# pixels at DPI and SCALE.
check_readout() {
  local want
  want="$(expected_readout "$2" "$3" "$4")"
  shot_shows "$1" readout_of "$want" "the readout $want^2"
}

# check_regions FILE N: the screenshot shows the region count N.
check_regions() { shot_shows "$1" regions_of "$2" "the region count $2"; }

# check_texts FILE: the screenshot shows each of the dialog's texts in the
# run's language (spaces aside, which tesseract puts between Japanese
# characters and drops after a colon). Read as a column of lines (page
# segmentation 4), which also reads the buttons under the frame the
# default one has.
check_texts() {
  local text want missing=()
  [ -f "$1" ] || { echo "no screenshot $1: the dialog was not seen"; return 1; }
  text_of "$1" >/dev/null
  tesseract "$1.large.png" "$1.texts" -l "$ocr" --psm 4 --dpi 300 2>/dev/null
  text="$(tr -d ' ' <"$1.texts.txt" | sed 's/：/:/g')"
  for want in "${texts[@]}"; do
    [[ $text == *"${want// /}"* ]] || missing+=("$want")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "the $language texts not read: ${missing[*]}; tesseract read:"
  sed 's/^/  | /' "$1.texts.txt"
  return 1
}

# check_step NAME: the driver noted "ok" for the step.
check_step() {
  local note
  note="$(cat "steps/$1" 2>/dev/null || echo "the driver did not get to this step")"
  [ "$note" = ok ] && return 0
  echo "$note"
  return 1
}

# --- the driver -----------------------------------------------------------------

note() { echo "$2" >"$H_WORK/steps/$1"; }
gimp_running() { kill -0 "$H_BG_PID" 2>/dev/null; }
# missed_window STEP WINDOW SECONDS DIALOG: notes for STEP why no WINDOW
# came within SECONDS, and ends a GIMP that still runs.
missed_window() {
  if gimp_running; then
    note "$1" "no $2 named Metrivex within $3 s"
    kill -TERM -- "-$H_BG_PID" 2>/dev/null
  else
    note "$1" "GIMP ended without showing $4"
  fi
}
window=""
find_window() {
  window="$(xdotool search --onlyvisible --name '^Metrivex$' 2>/dev/null | head -n 1)"
  [ -n "$window" ] || ! gimp_running
}
window_gone() { ! xdotool search --name '^Metrivex$' >/dev/null 2>&1; }
# Screenshot of the window into FILE until its readout is readable (and,
# with BEFORE, differs from BEFORE); the last screenshot stays in FILE.
capture() {
  local file="$1" before="${2:-}"
  import -window "$window" "$H_WORK/$file" 2>/dev/null || return 1
  shown="$(readout_of "$H_WORK/$file")"
  [ -n "$shown" ] && [ "$shown" != "$before" ]
}
# As capture, and the region count under the readout readable too: an edit
# of Tolerance or Smallest region redraws both lines.
capture_counted() { capture "$@" && [ -n "$(regions_of "$H_WORK/$1")" ]; }
# Lets the batch go on when the dialog could not be closed with its button;
# the cases then report what was missed.
force_close() {
  xdotool windowclose "$window" 2>/dev/null
  harness_poll 10 window_gone && return 0
  echo "metrivex-dialog: the dialog stays open; ending GIMP" >&2
  kill -TERM -- "-$H_BG_PID" 2>/dev/null
}

# window_seen STEP FILE: notes STEP done, gives the window the keyboard and
# waits until it is drawn and its readout readable in screenshot FILE.
window_seen() {
  note "$1" ok
  xdotool windowfocus --sync "$window"
  shown=""
  harness_poll 20 capture "$2"
}

# press_close STEP WINDOW: presses the focused button, Close, and notes for
# STEP whether WINDOW went away.
press_close() {
  sleep 0.2
  xdotool key --clearmodifiers space
  if harness_poll 15 window_gone; then
    note "$1" ok
  else
    note "$1" "$2 was still open 15 s after Close was pressed"
    force_close
  fi
}

# The pointer to the screen's far corner, away from where the dialog opens:
# a tooltip under it would pop up over the dialog a moment after it opened
# and change what the later screenshots show.
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
xdotool mousemove "$((screen_width - 1))" "$((screen_height - 1))"

H_BACKGROUND=1 harness_batch "$H_WORK/profile" "$log" "${case_files[@]}"

# A first start with a new profile queries every plug-in: allow for it.
if harness_poll 120 find_window && [ -n "$window" ]; then
  # The dpi entry has the focus, its text selected.
  window_seen window opened.png
  opened="$shown"
  [ -n "$shot" ] && [ -f "$H_WORK/opened.png" ] && cp "$H_WORK/opened.png" "$shot"
  # Tab past "From image" to the scale entry, select its text and type 1:
  # the readout must follow without Refresh.
  xdotool key --clearmodifiers Tab Tab ctrl+a
  xdotool type --delay 20 1
  harness_poll 10 capture typed.png "$opened"
  # Tab past Tolerance, Smallest region and Refresh to Close and press it.
  xdotool key --clearmodifiers Tab Tab Tab Tab
  press_close closed "the window"
  # The second run: the regions image, opened with the values just closed.
  window=""
  if harness_poll 60 find_window && [ -n "$window" ]; then
    window_seen window2 regions.png
    before="$shown"
    # Tab to "From image" and press it: the DPI entry takes the image's
    # resolution, and the readout follows.
    xdotool key --clearmodifiers Tab
    sleep 0.2
    xdotool key --clearmodifiers space
    harness_poll 10 capture fromimage.png "$before"
    before="$shown"
    # Past the scale entry to Tolerance: 5, and the readout follows.
    xdotool key --clearmodifiers Tab Tab ctrl+a
    xdotool type --delay 20 5
    harness_poll 10 capture_counted tolerance.png "$before"
    before="$shown"
    # On to Smallest region: 2.
    xdotool key --clearmodifiers Tab ctrl+a
    xdotool type --delay 20 2
    harness_poll 10 capture_counted smallest.png "$before"
    # On past Refresh to Close.
    xdotool key --clearmodifiers Tab Tab
    press_close closed2 "the second window"
  else
    missed_window window2 "second window" 60 "the second dialog"
  fi
else
  missed_window window window 120 "the dialog"
fi

harness_wait_background "$log"
status=$?
harness_judge "$log" --status "$status" --plugin metrivex --expect "$expect"
