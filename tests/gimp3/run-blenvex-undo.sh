#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One undo after blenvex restores every drawable it smoothed, bit for bit, in
# a real GIMP 3 window. Scripts have no undo call, so the test opens an
# image in the full GIMP 3 (under a virtual screen), drives it through the
# Script-Fu server, and presses Ctrl+Z in the image window with xdotool.
#
# The image is 16-bit with two layers, both handed to the filter at once.
# Before the filter the case makes a selection, itself an undo step: after
# one Ctrl+Z the selection must still be there, so exactly one step was
# undone, and both layers must be as they were, so that step held both.
#   run-blenvex-undo.sh BLENVEX RAW_PIXELS BLENVEX3_CHECK     (DISPLAY set)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export H_GIMP_HOST=3
# shellcheck source=../gimp/harness.sh
source "$here/../gimp/harness.sh"
# shellcheck source=../gimp/undo-lib.sh
source "$here/../gimp/undo-lib.sh"

undo_args "BLENVEX RAW_PIXELS BLENVEX3_CHECK" "$@"
checker="${H_ARGS[2]}"
undo_start "${H_ARGS[0]}" "${H_ARGS[1]}"
"$checker" make art 150 100 "RGBA float" "$H_WORK/art.raw" || exit 1
"$checker" make noise 150 100 "RGBA float" "$H_WORK/noise.raw" || exit 1

sf open "(let* ((img (car (gimp-image-new-with-precision 150 100 RGB PRECISION-U16-LINEAR)))
                (a (car (gimp-layer-new img \"art\" 150 100 RGBA-IMAGE 100 LAYER-MODE-NORMAL)))
                (b (car (gimp-layer-new img \"noise\" 150 100 RGBA-IMAGE 100 LAYER-MODE-NORMAL))))
           (gimp-image-insert-layer img a 0 0)
           (gimp-image-insert-layer img b 0 0)
           (plug-in-test-raw-load #:run-mode RUN-NONINTERACTIVE #:image img #:drawables (vector a) #:path \"$H_WORK/art.raw\")
           (plug-in-test-raw-load #:run-mode RUN-NONINTERACTIVE #:image img #:drawables (vector b) #:path \"$H_WORK/noise.raw\")
           (gimp-image-clean-all img)
           (gimp-display-new img)
           (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 10 5 120 80)
           (list img a b))"
read -r image layer_a layer_b <<<"$(tr -d '()' <<<"$reply")"
for v in "$image" "$layer_a" "$layer_b"; do
  if [[ ! "$v" =~ ^[0-9]+$ ]]; then
    fail open "unexpected reply: $reply"
    finish
  fi
done

save() {  # save LAYER FILE: the layer's exact pixels to FILE in the work directory
  sf "save-$2" "(plug-in-test-raw-save #:run-mode RUN-NONINTERACTIVE #:image $image #:drawables (vector $1) #:path \"$H_WORK/$2\")"
}
save "$layer_a" a-before.raw
save "$layer_b" b-before.raw

# Interactive, as from the menu: the filter smooths at once and flushes the
# displays.
sf filter "(plug-in-blenvex #:run-mode RUN-INTERACTIVE #:image $image #:drawables (vector $layer_a $layer_b))"
pass filter-succeeds
save "$layer_a" a-after.raw
save "$layer_b" b-after.raw
if out="$("$checker" compare a-before.raw a-after.raw 10 5 130 85 --min-changed 50 2>&1)" &&
   out="$("$checker" compare b-before.raw b-after.raw 10 5 130 85 --min-changed 50 2>&1)"; then
  pass filter-matches-rule
else
  fail filter-matches-rule "$out"
fi

# Layer a's pixels show when GIMP has handled the key.
probe_changed() {
  save "$layer_a" a-probe.raw
  ! "$checker" same a-after.raw a-probe.raw 2>/dev/null
}

# A new image's window title holds "[Untitled]" (after a "*" once it has
# changed).
undo_press_ctrl_z '\[Untitled\]-'
undo_wait "layer a still smoothed 20 s after the key press" 40 0.5 probe_changed

save "$layer_a" a-restored.raw
save "$layer_b" b-restored.raw
if out="$("$checker" same a-before.raw a-restored.raw 2>&1)" &&
   out="$("$checker" same b-before.raw b-restored.raw 2>&1)"; then
  pass undo-restores-both-layers
else
  fail undo-restores-both-layers "$out"
fi
undo_selection_kept "$image"
undo_end
