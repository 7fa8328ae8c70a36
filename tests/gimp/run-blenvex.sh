#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs blenvex's cases (blenvex.scm) in gimp-console with a throw-away
# profile holding the given plug-in, and judges them.
#   run-blenvex.sh BLENVEX BLENVEX_CHECK PNG_TOOL
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=harness.sh
source "$here/harness.sh"

harness_args "BLENVEX BLENVEX_CHECK PNG_TOOL" "$@"
checker="${H_ARGS[1]}" png_tool="${H_ARGS[2]}"
cases="$here/blenvex.scm"
harness_batch_start "${H_ARGS[0]}"

# Every "PATTERN-WxH-BPP" string in the case file names an input to make.
for name in $(harness_case_inputs '(art|noise|flat)-[0-9]+x[0-9]+-[1-4]' "$cases"); do
  IFS=- read -r pattern size bpp <<<"$name"
  "$png_tool" make "$pattern" "${size%x*}" "${size#*x}" "$bpp" "$H_WORK/$name.png" || exit 1
done

check_blenvex() { "$checker" "$@"; }
check_same() { "$png_tool" same "$@"; }

harness_batch "$H_WORK/profile" "$H_WORK/gimp.log" "$here/lib.scm" "$cases"
status=$?
harness_judge "$H_WORK/gimp.log" --status "$status" --plugin blenvex --expect 46
