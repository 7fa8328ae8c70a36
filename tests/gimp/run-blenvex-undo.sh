#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One undo after blenvex restores the drawable byte for byte, in a real GIMP
# window. Scripts have no undo call, so the test opens the image in the full
# GIMP (under a virtual screen), drives it through the Script-Fu server, and
# presses Ctrl+Z in the image window with xdotool.
#
# Before the filter the case makes a selection, itself an undo step: after
# one Ctrl+Z the selection must still be there, so exactly one step was
# undone, and the filter's change must be gone entirely, so it was one step.
#   run-blenvex-undo.sh BLENVEX BLENVEX_CHECK PNG_TOOL     (DISPLAY set)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=harness.sh
source "$here/harness.sh"
# shellcheck source=undo-lib.sh
source "$here/undo-lib.sh"

undo_args "BLENVEX BLENVEX_CHECK PNG_TOOL" "$@"
checker="${H_ARGS[1]}" png_tool="${H_ARGS[2]}"
undo_start "${H_ARGS[0]}"
"$png_tool" make art 150 100 4 "$H_WORK/undo-input.png" || exit 1
# The selection, and the bounds of the filter that follow from it.
sel="10 5 120 80"
bounds="10 5 130 85"

img="$H_WORK/undo-input.png"
sf open "(let* ((img (car (file-png-load RUN-NONINTERACTIVE \"$img\" \"$img\")))
                (drw (car (gimp-image-get-active-drawable img))))
           (gimp-display-new img)
           (gimp-image-select-rectangle img CHANNEL-OP-REPLACE $sel)
           (list img drw))"
read -r image drawable <<<"$(tr -d '()' <<<"$reply")"
if [[ ! "$image" =~ ^[0-9]+$ ]] || [[ ! "$drawable" =~ ^[0-9]+$ ]]; then
  fail open "unexpected reply: $reply"
  finish
fi
save() {  # save FILE: the drawable, exactly, to FILE in the work directory
  sf "save-$1" "(file-png-save2 RUN-NONINTERACTIVE $image $drawable \"$H_WORK/$1\" \"$1\" 0 9 0 0 0 0 0 0 1)"
}
save before.png

# Interactive, as from the menu: the filter smooths at once and flushes the
# displays.
sf filter "(gimp-plugin-blenvex RUN-INTERACTIVE $image $drawable)"
[ "$reply" = "(#t)" ] && pass filter-succeeds || fail filter-succeeds "returned $reply"
save after.png
if out="$("$checker" before.png after.png $bounds --min-changed 50 2>&1)"; then
  pass filter-matches-rule
else
  fail filter-matches-rule "$out"
fi

# A pixel the filter changed: the sign that the undo has been carried out.
changed="$("$png_tool" same before.png after.png 2>&1 | sed -n 's/^png_tool: pixel \([0-9]*\),\([0-9]*\) differs$/\1 \2/p' | head -n 1)"
if [ -z "$changed" ]; then
  fail filter-changed-pixels "before and after are the same"
  finish
fi
sf probe "(gimp-drawable-get-pixel $drawable $changed)"
smoothed="$reply"
probe_changed() {
  sf probe "(gimp-drawable-get-pixel $drawable $changed)"
  [ "$reply" != "$smoothed" ]
}

# The image window's title holds the image's name.
undo_press_ctrl_z 'undo-input'
undo_wait "pixel $changed still $smoothed 20 s after the key press" 80 0.25 probe_changed

save restored.png
if out="$("$png_tool" same before.png restored.png 2>&1)"; then
  pass undo-restores-every-byte
else
  fail undo-restores-every-byte "$out"
fi
undo_selection_kept "$image"
undo_end
