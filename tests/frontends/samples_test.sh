#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The committed samples are what samples/make_samples.cc draws: a change to
# the generator without new images (or the other way round) fails here.
#   samples_test.sh MAKE_SAMPLES PNG_TOOL
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
samples="$here/../../samples"
if [ $# -ne 2 ]; then
  echo "usage: $0 MAKE_SAMPLES PNG_TOOL" >&2
  exit 2
fi
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"
tl_init samples-test || exit 1
work="$TL_WORK"
verdict() {
  if [ "$2" = 0 ]; then tl_pass "$1"; else tl_fail "$1"; fi
}
"$1" "$work"
verdict "make_samples runs" $?
for f in sailboat.png map-sheet.png tile.png; do
  "$2" same "$samples/$f" "$work/$f"
  verdict "samples/$f is the generator's" $?
done
cmp -s "$samples/map-sheet.txt" "$work/map-sheet.txt"
verdict "samples/map-sheet.txt is the generator's" $?
tl_finish
