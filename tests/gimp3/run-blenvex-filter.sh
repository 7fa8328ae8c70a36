#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the GIMP 3 cases of blenvex's GEGL operation (blenvex-filter.scm) in
# the batch GIMP, with the module where a user install puts it (the
# throw-away home's $XDG_DATA_HOME/gegl-0.4/plug-ins/), beside the plug-in
# and the test-only raw_pixels plug-in; then opens the XCFs they saved in a
# second profile without the module (blenvex-filter-missing.scm), and judges
# both runs.
#   run-blenvex-filter.sh MODULE BLENVEX RAW_PIXELS BLENVEX3_CHECK
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=blenvex-lib.sh
source "$here/blenvex-lib.sh"

harness_args "MODULE BLENVEX RAW_PIXELS BLENVEX3_CHECK" "$@"
module="${H_ARGS[0]}" plugin="${H_ARGS[1]}" raw_plugin="${H_ARGS[2]}" checker="${H_ARGS[3]}"
cases="$here/blenvex-filter.scm"

harness_batch_start "$plugin" "$raw_plugin"
harness_gegl_module "$H_WORK/profile" "$module" || exit 1
harness_profile "$H_WORK/bare" "$plugin" "$raw_plugin" || exit 1
blenvex3_make_inputs "$cases"

# CHECK NAME merged BEFORE BEFORE_OP PLUGIN OP W H MIN: the two layers
# start with the same bits (one is a duplicate of the other), and the
# operation's result and the plug-in's are each the plain rule's over the
# whole layer, bit for bit, and so the same.
check_merged() {
  "$checker" same "$1" "$2" ||
    { echo "the two layers do not start alike"; return 1; }
  "$checker" compare "$2" "$4" 0 0 "$5" "$6" --min-changed "$7" ||
    { echo "the merged filter differs from the plain rule"; return 1; }
  "$checker" compare "$1" "$3" 0 0 "$5" "$6" --min-changed "$7" ||
    { echo "plug-in-blenvex differs from the plain rule"; return 1; }
  "$checker" same "$3" "$4" ||
    { echo "the merged filter differs from plug-in-blenvex"; return 1; }
}
# CHECK NAME box BEFORE AFTER MASK OX OY X1 Y1 X2 Y2 MIN DIFFERS
check_box() {
  [ $# -eq 11 ] || return 2
  "$checker" box "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "$9" --min-changed "${10}" --box-differs "${11}"
}
# CHECK NAME box_wrapped ...: the same, with the box smoothed as a tile.
check_box_wrapped() {
  [ $# -eq 11 ] || return 2
  "$checker" box "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "$9" --min-changed "${10}" --box-differs "${11}" --wrap
}
# CHECK NAME tiled BEFORE AFTER W H MIN: merged with edges "wrap", the
# layer is the middle of nine copies of BEFORE smoothed by the plain rule.
check_tiled() {
  [ $# -eq 5 ] || return 2
  "$checker" compare "$1" "$2" 0 0 "$3" "$4" --min-changed "$5" --wrap
}
# CHECK NAME live_tiled BEFORE OWN SEEN W H: a live filter with wrap keeps
# the layer's pixels, and the image as seen is the tile's result.
check_live_tiled() {
  [ $# -eq 5 ] || return 2
  "$checker" same "$1" "$2" || { echo "the live filter changed the layer's own pixels"; return 1; }
  "$checker" compare "$1" "$3" 0 0 "$4" "$5" --min-changed 40 --wrap
}
# CHECK NAME registration_menuless: with the operation installed the
# procedure is recorded with its blurb and image types but with no menu
# label and no menu path, so the operation's entry is the only one.
check_registration_menuless() {
  local entry
  entry="$(blenvex3_pluginrc_entry)"
  [ -n "$entry" ] || { echo "no plug-in-blenvex in pluginrc"; return 1; }
  grep -q '"Soften the stair-stepped edges of pixel art"' <<<"$entry" &&
    grep -q '"RGB\*, GRAY\*"' <<<"$entry" || { echo "pluginrc entry lacks blurb or types:"; echo "$entry"; return 1; }
  # The label line (empty) is followed by the count of menu paths (0).
  if grep -q 'menu-path' <<<"$entry" || ! grep -Pzq '"2005"\n *""\n *0\n' <<<"$entry"; then
    echo "plug-in-blenvex still has a menu entry beside the operation:"; echo "$entry"; return 1
  fi
}
# CHECK NAME discarded CASE BEFORE OWN: GIMP said, opening CASE.xcf (after
# the report of the case before), that the filter was dropped; the layer
# holds its unsmoothed pixels. GIMP 3.0.4 says 'the "(null)" (vex:blenvex)
# filter is not installed. It was discarded.', 3.2.6 'an unnamed filter
# (vex:blenvex) was discarded. the filter "vex:blenvex" is not installed.'.
check_discarded() {
  awk -v me="script-fu-Warning: CHECK $1-without-module " '
    /^script-fu-Warning: (PASS|FAIL|CHECK) / { if (index($0, me) == 1) exit !said; said = 0 }
    /^GIMP-Warning: XCF Warning: .*discarded/ && /vex:blenvex/ { said = 1 }
    END { }' "$H_WORK/missing.log" || { echo "GIMP did not say the filter was discarded"; return 1; }
  "$checker" same "$2" "$3"
}

harness_batch "$H_WORK/profile" "$H_WORK/gimp.log" "$here/../gimp/lib.scm" "$here/blenvex-lib.scm" "$cases"
status=$?
harness_judge "$H_WORK/gimp.log" --status "$status" --plugin blenvex --plugin raw_pixels --expect 75
verdict=$?

live="$(grep -oE '\("live-[a-z0-9-]+"' "$cases" | tr -d '("' | tr '\n' ' ')"
echo "(define live-names '($(for n in $live; do printf '"%s" ' "$n"; done)))" >"$H_WORK/live-names.scm"
harness_batch "$H_WORK/bare" "$H_WORK/missing.log" "$here/../gimp/lib.scm" "$H_WORK/live-names.scm" \
  "$here/blenvex-filter-missing.scm"
status=$?
echo "-- the XCFs opened without the module:"
harness_judge "$H_WORK/missing.log" --status "$status" --plugin raw_pixels --expect 3 || verdict=1
exit "$verdict"
