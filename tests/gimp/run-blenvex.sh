#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs blenvex's cases (blenvex.scm) in gimp-console with a throw-away
# profile holding the given plug-in, and judges them.
#   run-blenvex.sh BLENVEX BLENVEX_CHECK PNG_TOOL
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=harness.sh
source "$here/harness.sh"

if [ $# -ne 3 ]; then
  echo "usage: $0 BLENVEX BLENVEX_CHECK PNG_TOOL" >&2
  exit 2
fi
# Absolute paths: checks run inside the work directory.
plugin="$(readlink -f "$1")" checker="$(readlink -f "$2")" png_tool="$(readlink -f "$3")"
cases="$here/blenvex.scm"

harness_init || exit 1
# A batch run must never open a window; without a display it cannot.
unset DISPLAY
harness_profile "$H_WORK/profile" "$plugin" || exit 1

# Every "PATTERN-WxH-BPP" string in the case file names an input to make.
inputs="$(grep -oE '"(art|noise|flat)-[0-9]+x[0-9]+-[1-4]"' "$cases" | tr -d '"' | sort -u)"
for name in $inputs; do
  IFS=- read -r pattern size bpp <<<"$name"
  "$png_tool" make "$pattern" "${size%x*}" "${size#*x}" "$bpp" "$H_WORK/$name.png" || exit 1
done

check_blenvex() { "$checker" "$@"; }
check_same() { "$png_tool" same "$@"; }

harness_batch "$H_WORK/profile" "$H_WORK/gimp.log" "$here/lib.scm" "$cases"
status=$?
harness_judge "$H_WORK/gimp.log" --status "$status" --plugin blenvex --expect 46
