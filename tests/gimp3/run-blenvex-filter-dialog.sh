#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Filters > Enhance > Blenvex in a real GIMP 3 window under a virtual
# screen, with the GEGL module vex:blenvex where a user install puts it and
# plug-in-blenvex installed beside it: the submenu holds one entry named
# Blenvex; choosing it (with the keyboard to the submenu, then a click on
# the entry where tesseract reads it) opens GIMP's filter dialog, titled
# "Blenvex (vex:blenvex)", with the filter previewed on the canvas; OK
# leaves one live filter vex:blenvex on the layer, whose own pixels stay as they were, while the
# image as seen is what plug-in-blenvex makes of the image. With SHOT.png, the screen with the dialog open
# is saved there (for the README, through scripts/readme-pictures). Then,
# inside a selection, the dialog again with the entire layer as input and
# Edges "Wrap around (tile)": the selected part is the layer smoothed as a
# tile.
# With --language de (or ja) GIMP runs in that language (its locale
# generated): the menus are walked with its access keys, and the tooltip
# GIMP shows over the entry, the operation's description, is read back in
# the language.
#   run-blenvex-filter-dialog.sh [--language LANG] MODULE BLENVEX RAW_PIXELS BLENVEX3_CHECK [SHOT.png]
#   (DISPLAY set)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export H_GIMP_HOST=3
# shellcheck source=../gimp/harness.sh
source "$here/../gimp/harness.sh"
# shellcheck source=../gimp/undo-lib.sh
source "$here/../gimp/undo-lib.sh"

language=en
if [ "${1:-}" = --language ]; then
  language="${2:-}"
  shift 2 || shift
fi
# Per language: the locale, tesseract's data, the access key of Enhance
# under Filters (Filters is alt+r in all three), a word of another entry
# of Enhance that shows the submenu is drawn, a part of the operation's
# description (parts of it, any of which tesseract may read), GIMP's name
# for an untitled image, and (part of) the Edges setting's first value as
# the dialog shows it.
case "$language" in
  en) locale="" ocr=eng enhance=h other='Deinterlace|Despeckle|Sharpen' described="stair-stepped|averaged back"
      untitled=Untitled edges_shown="Repeat edge pixels" ;;
  de) locale=de_DE.UTF-8 ocr=deu+eng enhance=v other='Deinterlace' described="treppenartigen|Kanten von Pixelgrafik"
      untitled=Unbenannt edges_shown="Randpixel wiederholen" ;;
  ja) locale=ja_JP.UTF-8 ocr=jpn+eng enhance=h other='インターレース' described="輪郭を滑らか|ピクセルに平均"
      untitled=名称未設定 edges_shown="を繰り返す" ;;
  *) echo "$0: no texts for the language '$language' (en, de, ja)" >&2; exit 2 ;;
esac
if [ -n "$locale" ]; then
  locale -a 2>/dev/null | grep -qix "${locale/UTF-8/utf8}" ||
    { echo "$0: the locale $locale is not generated (scripts/install-deps does it)" >&2; exit 1; }
  export H_LOCALE="$locale" H_LANGUAGE="$language"
fi
if [ $# -lt 4 ] || [ $# -gt 5 ] || [ -z "${DISPLAY:-}" ]; then
  echo "usage: xvfb-run -a -s \"-screen 0 1280x900x24 -noreset\" $0 MODULE BLENVEX RAW_PIXELS BLENVEX3_CHECK [SHOT.png]" >&2
  exit 2
fi
module="$(readlink -f "$1")" plugin="$(readlink -f "$2")" raw_plugin="$(readlink -f "$3")"
checker="$(readlink -f "$4")" shot="${5:-}"
[ -n "$shot" ] && shot="$(readlink -f "$shot")"
for tool in xdotool import convert tesseract; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
sample="$(cd "$here/../.." && pwd)/samples/sailboat.png"

undo_profile "$plugin" "$raw_plugin"
harness_gegl_module "$H_WORK/profile" "$module" || exit 1
# A first start of a GIMP version greets with a window of its own, which
# would take the keyboard; a profile that has seen this version, with the
# greeting turned off, starts without it. (Destroying that window from here
# while GIMP still used it made GIMP die of an X error now and then.)
if [ -n "${H_GIMP_VERSION:-}" ]; then
  printf '(config-version "%s")\n(show-welcome-dialog no)\n' "$H_GIMP_VERSION" \
    >>"$H_WORK/profile/gimprc" || exit 1
fi
undo_gimp
if welcome="$(harness_find_window '^Welcome to GIMP' 10)"; then
  xdotool windowclose "$welcome" 2>/dev/null
fi

sf open "(let* ((img (car (gimp-file-load RUN-NONINTERACTIVE \"$sample\")))
                (layer (vector-ref (car (gimp-image-get-layers img)) 0)))
           (gimp-image-clean-all img)
           (gimp-display-new img)
           (list img layer))"
read -r image layer <<<"$(tr -d '()' <<<"$reply")"
if [[ ! "$image" =~ ^[0-9]+$ ]] || [[ ! "$layer" =~ ^[0-9]+$ ]]; then
  fail open "unexpected reply: $reply"
  finish
fi
# seen FILE [PLUG-IN]: the image as seen (a duplicate, its visible layers
# merged; with PLUG-IN, after plug-in-blenvex on the duplicate) to FILE.
seen() {
  sf "seen-$1" "(let* ((dup (car (gimp-image-duplicate $image)))
                       (l (vector-ref (car (gimp-image-get-layers dup)) 0)))
                  ${2:+(plug-in-blenvex #:run-mode RUN-NONINTERACTIVE #:image dup #:drawables (vector l))}
                  (plug-in-test-raw-save #:run-mode RUN-NONINTERACTIVE #:image dup
                    #:drawables (vector (car (gimp-image-merge-visible-layers dup CLIP-TO-IMAGE)))
                    #:path \"$H_WORK/$1\")
                  (gimp-image-delete dup))"
}
save_own() {
  sf "save-$1" "(plug-in-test-raw-save #:run-mode RUN-NONINTERACTIVE #:image $image
                  #:drawables (vector $layer) #:path \"$H_WORK/$1\")"
}
save_own own-before.raw
seen by-plugin.raw plugin

# The window titles the image: "[Untitled]-1.0 (...)" in GIMP 3.0,
# "[sailboat] (imported)-1.0 (...)" in 3.2.
if ! window="$(harness_find_window "^\\*?\\[($untitled|sailboat)\\]" 20)"; then
  fail image-window "no image window appeared; windows: $(
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      printf '[%s] ' "$(xdotool getwindowname "$w")"
    done)"
  finish
fi
pass image-window
# No --sync on size and place: xdotool then waits for an event that never
# comes when the window has that size or place already.
timeout 10 xdotool windowsize "$window" 1200 860
timeout 10 xdotool windowmove "$window" 0 0
sleep 1
timeout 10 xdotool windowfocus --sync "$window"
# 200 %, so that the smoothed edges show in the picture.
xdotool key --clearmodifiers 2
sleep 1

# open_dialog: Filters (Filte_rs), then Enhance (En_hance), then the one
# Blenvex entry; the filter dialog that opens is left in $dialog, beside the
# canvas. Check names start with $phase.
open_dialog() {
  # Filters (Filte_rs), then Enhance (En_hance); the submenu's entries are
  # read from the screen, again until they show (a busy machine draws late).
  xdotool key --clearmodifiers alt+r
  sleep 1
  xdotool key --clearmodifiers "$enhance"
  entries=""
  for _ in $(seq 1 15); do
    sleep 1
    import -window root menu.png 2>/dev/null
    convert menu.png -colorspace Gray -negate -resize 200% menu-large.png 2>/dev/null
    tesseract menu-large.png menu -l "$ocr" --psm 11 tsv >/dev/null 2>&1
    # Words "Blenvex" as "left top width height" in screen pixels.
    entries="$(awk -F'\t' '$12 ~ /^Blenvex(\.\.\.)?$/ { print int($7 / 2), int($8 / 2), int($9 / 2), int($10 / 2) }' menu.tsv)"
    [ -n "$entries" ] && grep -qE "$other" menu.tsv && break
  done
  count="$(grep -c . <<<"$entries")"
  if [ "$count" -eq 1 ]; then
    pass "${phase}one-menu-entry"
  else
    fail "${phase}one-menu-entry" "Filters > Enhance shows $count entries named Blenvex; tesseract read: $(
      awk -F'\t' 'NR > 1 && $12 != "" { printf "%s ", $12 }' menu.tsv)"
    xdotool key --clearmodifiers Escape Escape
    harness_gimp_gui_quit "$port"
    finish
  fi
  read -r x y w h <<<"$entries"
  timeout 10 xdotool mousemove --sync $((x + w / 2)) $((y + h / 2))
  # The pointer rests on the entry: GIMP shows the operation's description
  # as its tooltip (checked once, on the first opening). It is read around
  # the pointer, where the tooltip appears, as it is and inverted:
  # tesseract reads one or the other better, by language.
  if [ -z "$phase" ]; then
    local seen="" _ polarity
    for _ in $(seq 1 10); do
      sleep 1
      import -window root tip.png 2>/dev/null
      for polarity in plain -negate; do
        [ "$polarity" = plain ] && polarity=""
        convert tip.png -crop "1200x260+$((x > 400 ? x - 400 : 0))+$((y > 30 ? y - 30 : 0))" +repage \
          -colorspace Gray ${polarity:+"$polarity"} -resize 200% tip-large.png 2>/dev/null
        tesseract tip-large.png tip -l "$ocr" --psm 11 >/dev/null 2>&1
        cat tip.txt >>tips.txt 2>/dev/null
        tr -d ' \n' <tip.txt 2>/dev/null | grep -qE "${described// /}" && { seen=1; break 2; }
      done
    done
    if [ -n "$seen" ]; then
      pass description-shown
    else
      fail description-shown "no tooltip with \"$described\" over the entry; tesseract read: $(tr '\n' ' ' <tips.txt 2>/dev/null | cut -c1-400)"
    fi
  fi
  timeout 10 xdotool click 1

  if ! dialog="$(harness_find_window '^Blenvex( \(vex:blenvex\))?$' 20)"; then
    fail "${phase}dialog-opens" "no window titled Blenvex (vex:blenvex); windows: $(
      for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        printf '[%s] ' "$(xdotool getwindowname "$w")"
      done)"
    finish
  fi
  pass "${phase}dialog-opens"
  # The dialog beside the canvas, not over the picture.
  timeout 10 xdotool windowmove "$dialog" 830 140
  sleep 3
}
phase=""
open_dialog
# The dialog shows the operation's Edges setting, its value in the language.
import -window "$dialog" dialog.png 2>/dev/null
convert dialog.png -colorspace Gray -negate -resize 200% dialog-large.png 2>/dev/null
tesseract dialog-large.png dialog -l "$ocr" --psm 4 >/dev/null 2>&1
if [[ "$(tr -d ' \n' <dialog.txt 2>/dev/null)" == *"${edges_shown// /}"* ]]; then
  pass edges-setting-shown
else
  fail edges-setting-shown "no \"$edges_shown\" in the dialog; tesseract read: $(tr '\n' ' ' <dialog.txt 2>/dev/null | cut -c1-300)"
fi
if [ -n "$shot" ]; then
  import -window root -crop 1200x860+0+0 +repage "$shot" 2>/dev/null &&
    pass screenshot || fail screenshot "import failed"
fi

# OK: the dialog's default button.
timeout 10 xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers Return
dialog_closes() {
  if harness_poll 20 bash -c "! xdotool search --onlyvisible --name '^Blenvex' >/dev/null 2>&1"; then
    pass "${phase}dialog-closes"
  else
    fail "${phase}dialog-closes" "the Blenvex dialog is still open 20 s after $1"
    finish
  fi
}
dialog_closes Return

sf filters "(map (lambda (f) (car (gimp-drawable-filter-get-operation-name f)))
                 (vector->list (car (gimp-drawable-get-filters $layer))))"
[ "$reply" = '("vex:blenvex")' ] && pass layer-effect ||
  fail layer-effect "the layer's filters: $reply"
save_own own-after.raw
if out="$("$checker" same own-before.raw own-after.raw 2>&1)"; then pass own-pixels-kept
else fail own-pixels-kept "$out"; fi
seen seen.raw
if out="$("$checker" same by-plugin.raw seen.raw 2>&1)"; then pass image-seen-smoothed
else fail image-seen-smoothed "$out"; fi

# click_word WORD: clicks the middle of the first WORD tesseract reads on
# the screen, read again until it shows; false when it never does.
click_word() {
  local at=""
  for _ in $(seq 1 10); do
    import -window root words.png 2>/dev/null
    convert words.png -colorspace Gray -negate -resize 200% words-large.png 2>/dev/null
    tesseract words-large.png words --psm 11 tsv >/dev/null 2>&1
    at="$(awk -F'\t' -v w="$1" '$12 == w { print int($7 / 2 + $9 / 4), int($8 / 2 + $10 / 4); exit }' words.tsv)"
    [ -n "$at" ] && break
    sleep 1
  done
  [ -n "$at" ] || return 1
  # shellcheck disable=SC2086 # x and y
  timeout 10 xdotool mousemove --sync $at click 1
  sleep 1
}

# A tile inside a selection that meets the layer's left and bottom edges.
# GIMP offers the operation (which depends on where the layer's edges are)
# the choice of input; with "Use the entire layer as input" and Edges "Wrap
# around (tile)", the selected part is the whole layer smoothed as a tile,
# taken through the selection: the layer's opposite edges count, not the
# selection's (which GIMP's default input, the selection's bounding box,
# would give).
# The words clicked are English: in another language the run ends here.
[ "$language" = en ] || { undo_end; exit; }
phase=tile-
sf drop-filter "(for-each (lambda (f) (gimp-drawable-filter-delete f))
                          (vector->list (car (gimp-drawable-get-filters $layer))))"
sf select "(gimp-image-select-rectangle $image CHANNEL-OP-REPLACE 0 130 90 62)"
sf save-mask "(plug-in-test-raw-save #:run-mode RUN-NONINTERACTIVE #:image $image
                #:drawables (vector (car (gimp-image-get-selection $image))) #:path \"$H_WORK/mask.raw\")"
timeout 10 xdotool windowfocus --sync "$window"
open_dialog
# The input's list ("Use the selection as input"), its other entry; the
# Edges list ("Repeat edge pixels"), its other entry; OK.
if click_word selection && click_word entire && click_word Repeat && click_word Wrap && click_word OK; then
  pass tile-settings-chosen
else
  fail tile-settings-chosen "a word to click was not on the screen; tesseract read: $(
    awk -F'\t' 'NR > 1 && $12 != "" { printf "%s ", $12 }' words.tsv)"
  harness_gimp_gui_quit "$port"
  finish
fi
dialog_closes OK
seen tile-seen.raw
sf size "(list (car (gimp-image-get-width $image)) (car (gimp-image-get-height $image)))"
read -r width height <<<"$(tr -d '()' <<<"$reply")"
if out="$("$checker" box own-before.raw tile-seen.raw mask.raw 0 0 0 0 "$width" "$height" --wrap \
            --min-changed 1 --box-differs 1 2>&1)"; then
  pass tile-selection-wraps-the-layer
else
  fail tile-selection-wraps-the-layer "$out"
fi

undo_end
