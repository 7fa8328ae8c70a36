#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The commands' manual pages say what their --help says: made from it by
# help2man in the build, they must hold the help's usage line and every
# option it names, and be what help2man makes from the program as it is now
# (apart from the date).
#
#   manual_test.sh BUILD_DIR
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"
tl_args BUILD_DIR "$@"
build="${TL_ARGS[0]}"
tl_init manual-test || exit 1
unset VEX_ENGINE

for c in metrivex-area blenvex-files; do
  program="$build/batch_engine/$c" page="$build/batch_engine/man/$c.1"
  help="$("$program" --help)"
  text="$(MANWIDTH=200 man -l "$page" 2>/dev/null)"
  tl_check_eq "$c: the page's NAME line" 1 "$(grep -c "^ *$c - " <<<"$text")"
  usage="$(sed -n 's/^Usage: //p' <<<"$help")"
  tl_check "$c: the page's synopsis is the help's usage line ($usage)" grep -qF -- "$usage" <<<"$text"
  missing=""
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$text" || missing+=" $option"
  done
  tl_check_eq "$c: every option of --help is in the page" "" "$missing"
  LC_ALL=C.UTF-8 help2man --no-info --section=1 --source=metrivex-blenvex \
    --name="$(sed -n "s/^$c \\\\- //p" "$page")" \
    --output="$TL_WORK/$c.1" "$program" 2>"$TL_WORK/help2man.log"
  tl_check_eq "$c: the page is what help2man makes of the program now" \
    "$(grep -v '^\.TH ' "$TL_WORK/$c.1")" "$(grep -v '^\.TH ' "$page")"
done
tl_finish
