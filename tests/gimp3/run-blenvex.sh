#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs blenvex's GIMP 3 cases (blenvex.scm) in GIMP 3 (gimp-console-3.x) with a
# throw-away profile holding the plug-in and the test-only raw_pixels
# plug-in, and judges them.
#   run-blenvex.sh BLENVEX RAW_PIXELS BLENVEX3_CHECK
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=blenvex-lib.sh
source "$here/blenvex-lib.sh"

harness_args "BLENVEX RAW_PIXELS BLENVEX3_CHECK" "$@"
checker="${H_ARGS[2]}"
cases="$here/blenvex.scm"
harness_batch_start "${H_ARGS[0]}" "${H_ARGS[1]}"

blenvex3_make_inputs "$cases"

# CHECK NAME pixels BEFORE AFTER X1 Y1 X2 Y2 MIN [BEFORE AFTER ...]
check_pixels() {
  while [ $# -ge 7 ]; do
    "$checker" compare "$1" "$2" "$3" "$4" "$5" "$6" --min-changed "$7" || return 1
    shift 7
  done
  [ $# -eq 0 ]
}

# CHECK NAME registration: the procedure as GIMP recorded it in pluginrc:
# blurb, attribution, menu label (no ellipsis: no dialog), menu path, image
# types and the sensitivity to one drawable or several (1 | 4). This profile
# has no GEGL operation vex:blenvex, so the procedure keeps its menu entry;
# run-blenvex-filter.sh checks the registration beside the operation.
check_registration() {
  local entry
  entry="$(blenvex3_pluginrc_entry)"
  [ -n "$entry" ] || { echo "no plug-in-blenvex in pluginrc"; return 1; }
  local want
  for want in '"Soften the stair-stepped edges of pixel art"' \
              '"The metrivex and blenvex developers"' '^ *"Blenvex"$' \
              '(menu-path "<Image>/Filters/Enhance")' '"RGB\*, GRAY\*"' '^ *5$'; do
    grep -Eq -- "$want" <<<"$entry" || { echo "pluginrc entry lacks $want:"; echo "$entry"; return 1; }
  done
}

harness_batch "$H_WORK/profile" "$H_WORK/gimp.log" "$here/../gimp/lib.scm" "$here/blenvex-lib.scm" "$cases"
status=$?
harness_judge "$H_WORK/gimp.log" --status "$status" --plugin blenvex --plugin raw_pixels --expect 37
