# SPDX-License-Identifier: GPL-3.0-or-later
# What blenvex's GIMP 3 batch runners (run-blenvex.sh for the plug-in,
# run-blenvex-filter.sh for the GEGL operation) share. Sourced in place of
# tests/gimp/harness.sh, which it loads for GIMP 3; the functions below
# want $checker naming blenvex3_check:
#   blenvex3_make_inputs CASES   makes every input CASES names, in $H_WORK
#   check_same A B [A B ...]     CHECK NAME same: each pair's bits are equal
#   blenvex3_pluginrc_entry      plug-in-blenvex's entry in the profile's
#                                pluginrc, as GIMP recorded it

export H_GIMP_HOST=3
# shellcheck source=../gimp/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../gimp/harness.sh"

# Every "PATTERN-WxH-LAYOUT" string in the case file names an input to make:
# PATTERN-WxH-LAYOUT.raw, in float.
blenvex3_make_inputs() {
  local name pattern size layout enc
  for name in $(harness_case_inputs '(art|noise|flat)-[0-9]+x[0-9]+-(y|ya|rgb|rgba)' "$1"); do
    IFS=- read -r pattern size layout <<<"$name"
    case "$layout" in
      y) enc="Y float" ;; ya) enc="YA float" ;; rgb) enc="RGB float" ;; rgba) enc="RGBA float" ;;
    esac
    "$checker" make "$pattern" "${size%x*}" "${size#*x}" "$enc" "$H_WORK/$name.raw" || exit 1
  done
}

check_same() {
  while [ $# -ge 2 ]; do
    "$checker" same "$1" "$2" || return 1
    shift 2
  done
  [ $# -eq 0 ]
}

blenvex3_pluginrc_entry() {
  awk '/\(proc-def "plug-in-blenvex"/ { on = 1; print; next }
       on && /\((proc|plug-in)-def / { exit }
       on' "$H_WORK/profile/pluginrc"
}
